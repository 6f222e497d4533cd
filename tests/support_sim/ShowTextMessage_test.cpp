/*
 * Runs ShowTextMessage against simulated dialogs: a test sets the answer the box will give, calls
 * the function, and checks its result or the record of the box in Dialogs().shown. The fixture
 * writes a small setting.ini to the temp folder and opens its Daemon section with CTextMgr, which
 * supplies the texts by key. The caption comes from IDS_APP_TITLE, so a call names just the key of
 * its text.
 */
#include "harness.h"
#include "test_files.h"

#include "platform/dialogs.h"
#include "platform/sim/machine.h"
#include "support/CTextMgr.h"
#include "support/ShowTextMessage.h"

#include <string>

namespace {

constexpr win::UINT kOkCancelTopmost = win::MB_OKCANCEL | win::MB_TOPMOST; // 0x40001
constexpr win::UINT kOkTopmost = win::MB_OK | win::MB_TOPMOST;             // 0x40000

class ShowTextMessageTest : public harness::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        files_ = std::make_unique<harness::TestFiles>(harness::TestFiles::InTempFolder());
        // The doubled backslashes put the characters \r\n into the file, the escape that becomes a
        // line break in the box; the single ones end the lines of the file.
        files_->Write(u"setting.ini",
                      "[Daemon]\r\n"
                      "IDS_APP_TITLE=Orientix Utility\r\n"
                      "MSG_CALIBRATESTART=Calibrate now?\\r\\nKeep the PC still.\r\n"
                      "MSG_LONG=" +
                          std::string(300, 't') + "\r\n");
        texts_ = std::make_unique<CTextMgr>(files_->Path(u"setting.ini").c_str(), u"Daemon");
    }
    // The reverse order of SetUp: the reader goes before the file it was given.
    void TearDown() override {
        texts_.reset();
        files_.reset();
        PlatformTest::TearDown();
    }
    static sim::Dialogs& Dialogs() { return sim::Machine::Current().dialogs; }

    std::unique_ptr<harness::TestFiles> files_;
    std::unique_ptr<CTextMgr> texts_;
};

TEST_F(ShowTextMessageTest, OkAndYesAreOneEveryOtherAnswerZero) {
    struct Case {
        int answer;
        int result;
    };
    const Case cases[] = {{win::IDOK, 1},
                          {win::IDYES, 1},
                          {win::IDCANCEL, 0},
                          {win::IDNO, 0},
                          {0, 0} /* the box failed */};
    for (const Case& c : cases) {
        // The simulated box gives back whatever is set, even IDYES though the box has OK and
        // Cancel, so one loop covers all the answers.
        Dialogs().Answer(c.answer);
        EXPECT_EQ(ShowTextMessage(*texts_, u"MSG_CALIBRATESTART", kOkCancelTopmost), c.result)
            << c.answer;
    }
}

TEST_F(ShowTextMessageTest, TheBoxShowsTheTitleAndTheTextWithItsLineBreak) {
    Dialogs().Answer(win::IDOK);
    ShowTextMessage(*texts_, u"MSG_CALIBRATESTART", kOkTopmost);
    // Stops the test if there is no record, since shown[0] is read next.
    ASSERT_EQ(Dialogs().shown.size(), 1u);
    const sim::MessageBoxRecord& box = Dialogs().shown[0];
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.caption, u"Orientix Utility");
    EXPECT_EQ(box.text, u"Calibrate now?\r\nKeep the PC still.");
    EXPECT_EQ(box.type, kOkTopmost);
}

TEST_F(ShowTextMessageTest, CaptionAndTextAreCutTo259Characters) {
    // Written after texts_ was made, and the new caption still arrives: the file is read when a
    // text is asked for. Both texts are cut from 300 characters to 259, each by itself.
    files_->Write(u"setting.ini", "[Daemon]\r\nIDS_APP_TITLE=" + std::string(300, 'c') +
                                      "\r\nMSG_LONG=" + std::string(300, 't') + "\r\n");
    ShowTextMessage(*texts_, u"MSG_LONG", kOkTopmost);
    ASSERT_EQ(Dialogs().shown.size(), 1u);
    EXPECT_EQ(Dialogs().shown[0].caption, std::u16string(259, u'c'));
    EXPECT_EQ(Dialogs().shown[0].text, std::u16string(259, u't'));
}

// A missing text does not keep the box from being shown: both calls leave a record. The caption
// stays when just the text is missing, and is empty too when CTextMgr has no file.
TEST_F(ShowTextMessageTest, MissingTextsShowEmpty) {
    ShowTextMessage(*texts_, u"MSG_MISSING", kOkTopmost);
    CTextMgr nowhere(u"", u"Daemon");
    ShowTextMessage(nowhere, u"MSG_CALIBRATESTART", kOkTopmost);
    ASSERT_EQ(Dialogs().shown.size(), 2u);
    EXPECT_EQ(Dialogs().shown[0].caption, u"Orientix Utility");
    EXPECT_EQ(Dialogs().shown[0].text, u"");
    EXPECT_EQ(Dialogs().shown[1].caption, u"");
    EXPECT_EQ(Dialogs().shown[1].text, u"");
}

} // namespace
