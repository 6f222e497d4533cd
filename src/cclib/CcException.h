// The exceptions of the Cc class library. CcExceptionMemory is its only one: thrown by value
// when a string block cannot be allocated, and caught nowhere, so it ends the process.
#pragma once

class CcExceptionBase {
public:
    virtual ~CcExceptionBase() = default;
    virtual void Nothing() {}
};

class CcExceptionMemory : public CcExceptionBase {
public:
    ~CcExceptionMemory() override = default;
};
