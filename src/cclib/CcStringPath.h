// CcStringPath: a CcString that joins path components.
#pragma once

#include "cclib/CcString.h"

class CcStringPath : public CcString {
public:
    CcStringPath() = default;
    CcStringPath(const CcString& other) : CcString(other) {}
    ~CcStringPath() override = default;

    // Ends a non-empty path with exactly one backslash.
    void AddBackslash();
};
