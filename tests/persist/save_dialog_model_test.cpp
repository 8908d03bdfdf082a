// The save/load dialog's model driven without a window: a table of the player's actions with
// the questions each one asks, the answers given, and what the rows and files show afterwards.
#include "persist/save_dialog_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/sjis.h"
#include "persist/read_flags.h"
#include "persist/save_dialog.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"
#include "script/entry_source.h"
#include "script/script_data.h"
#include "support/temp_dir.h"

using namespace tessaroy;

namespace {

// The game's host with the questions answered by the test.
class TestHost : public CGameSaveHost {
public:
    using CGameSaveHost::CGameSaveHost;
    // The question is recorded before it is answered, as "caption|text" in UTF-8 so that it
    // compares with the literals below; the two parameters arrive the other way round. Queued
    // answers are used in order, and an empty queue means yes. A test that queues {false} and acts
    // twice therefore refuses the first question and agrees to the second.
    bool Confirm(std::string_view text, std::string_view caption) override {
        boxes.push_back(Utf(caption) + "|" + Utf(text));
        bool ok = answers.empty() ? true : answers.front();
        if (!answers.empty()) answers.pop_front();
        return ok;
    }
    // A warning goes into the same list as the questions but takes nothing from `answers`. A step
    // can thus expect two boxes with one answer queued, as the overwrite of a protected slot does.
    void Warn(std::string_view text, std::string_view caption) override {
        boxes.push_back(Utf(caption) + "|" + Utf(text));
    }
    // With `failSaves` set the base class is not called at all, so a failed save leaves the disk
    // as it was.
    bool SaveSlot(int32_t slot, const SlotInfo& info) override {
        return !failSaves && CGameSaveHost::SaveSlot(slot, info);
    }
    // Keeps the colour the model proposed, for the test to check, and returns what the test put in
    // `colour`. That value stays in force for later calls until it is changed.
    std::optional<uint32_t> ChooseColour(uint32_t initial) override {
        offeredColour = initial;
        return colour;
    }
    // Each call is one minute later than the last, starting at 2026/01/01 00:00 (years count from
    // 1900, months from 0). Two saves of the same slot therefore get different dates, which is how
    // an overwrite is told from a save that did not happen.
    std::tm LocalTime() override {
        std::tm t{};
        t.tm_year = 126;
        t.tm_mon = 0;
        t.tm_mday = 1;
        t.tm_min = minute++;
        return t;
    }
    static std::string Utf(std::string_view cp932) { return Cp932ToUtf8(cp932); }

    std::deque<bool> answers;
    std::vector<std::string> boxes;
    std::optional<uint32_t> colour;
    uint32_t offeredColour = 0;
    int minute = 0;
    bool failSaves = false;
};

class SaveDialogTest : public ::testing::Test {
protected:
    // Leaves the model built but not opened, so that a test can write files and change the
    // settings first; each test calls Open itself. The script source must be set before LoadScript
    // can find main.txt.
    void SetUp() override {
        SetMessageBoxMode(MessageBoxMode::kHeadless);
        base = temp.Path() + "/";
        source.Add("main.txt", "a<KW>b<KW>#");
        data.SetScriptSource(&source);
        data.Vars().Declare("v", 0, 0, 1000);
        ASSERT_EQ(data.LoadScript("main.txt"), 1);
        // The scene title and the two characters put on the page are what a save is expected to
        // pick up: scenario name "Scene" and comment "ab".
        CopyField(data.State().sceneTitle, "Scene");
        MessagePage& page = data.CurrentPage();
        for (const char* ch : {"a", "b"}) {
            // The cell's four bytes are cleared first, so the single byte written next is followed
            // by zeros. The count moves on only after the cell is filled.
            std::memset(page.cells[page.cellCount].ch, 0, 4);
            page.cells[page.cellCount++].ch[0] = ch[0];
        }
        settings = std::make_unique<SystemData>();
        SetSystemDefaults(*settings, 0);
        host = std::make_unique<TestHost>(data, nullptr, base, nullptr);
        model = std::make_unique<CSaveDialogModel>(*host, *settings, base);
    }
    // A save made outside the dialog, with its own date, colour and importance.
    void Saved(int32_t slot, const char* date, uint32_t colour, int32_t importance) {
        auto h = std::make_unique<SaveHeader>();
        std::memset(h.get(), 0, sizeof *h);
        std::tm t{};
        t.tm_year = 120;
        t.tm_mon = 0;
        t.tm_mday = 1;
        // The fixed date in `t` only serves to fill the slot info. The caller's date text is
        // copied in afterwards and has to stay after this call to be the one stored.
        FillSlotInfo(h->info, t, "s", "c", colour, importance);
        CopyField(h->info.dateText, date);
        // Marks the picture with its slot so that a test can tell whose thumbnail is shown. One
        // byte holds it, so slot 25 gives 25 but slot 300 would give 44.
        h->thumbnail[0] = static_cast<uint8_t>(slot);
        ASSERT_TRUE(SaveGame(slot, *h, data, nullptr, base, nullptr));
    }
    // Slots in the order the rows are shown, empty ones included. A slot without a row, such as
    // 300, does not appear.
    std::vector<int32_t> Order() const {
        std::vector<int32_t> o;
        for (int32_t i = 0; i < model->RowCount(); ++i) o.push_back(model->RowAt(i).slot);
        return o;
    }
    std::vector<int32_t> UsedOrder() const {
        std::vector<int32_t> o;
        for (int32_t i = 0; i < model->RowCount(); ++i)
            if (model->RowAt(i).used) o.push_back(model->RowAt(i).slot);
        return o;
    }
    // Rows move when the list is sorted, so tests ask for a slot's row at the moment of use
    // instead of keeping an index.
    int32_t Row(int32_t slot) const { return model->RowOfSlot(slot); }
    // Reads the file again on each call, so these checks see what reached the disk and not what
    // the model remembers.
    std::optional<SaveHeader> Header(int32_t slot) const { return ReadSaveHeader(slot, base); }

    // Members are destroyed in reverse order: the model goes before the host and settings it was
    // built on, those go before the script data, and the folder is removed last. Keep this order
    // when adding members.
    testsupport::TempDir temp;
    std::string base;
    CMemoryEntrySource source;
    CScriptData data;
    std::unique_ptr<SystemData> settings;
    std::unique_ptr<TestHost> host;
    std::unique_ptr<CSaveDialogModel> model;
};

const char* kProtectedSave =
    "警告！|重要度保護がかかっていますので上書きが出来ません。重要度チェックをはずしてから再度上書"
    "きしてください。";
const char* kProtectedDelete =
    "警告！|重要度保護がかかっていますので削除が出来ません。\n重要度チェックをはずしてから再度上書"
    "きしてください。";

// The steps share one model and one folder, and each starts from the selection, files and settings
// left by the one before. Most of them follow slot 3 through its life, so a step can't be moved or
// dropped without checking those after it.
TEST_F(SaveDialogTest, SaveModeActions) {
    model->Open(CSaveDialogModel::kSave);
    EXPECT_EQ(TestHost::Utf(model->Title()), "セーブするファイルを選択して下さい");
    ASSERT_EQ(model->RowCount(), 10);
    EXPECT_EQ(model->RowAt(0).dateShown, "0000 00/00 00:00");
    EXPECT_EQ(model->RowAt(0).nameShown, "NO DATA");
    EXPECT_EQ(model->SingleSlot(), 1);

    // `boxes` must match the recorded boxes exactly, in number and order, so an extra or missing
    // question fails the step even if the files come out right.
    struct Step {
        const char* what;
        std::function<void()> act;
        std::deque<bool> answers;
        std::vector<std::string> boxes;
        std::function<void()> check;
    } steps[] = {
        {"a save that cannot be written leaves the row and the last slot alone",
         [&] {
             host->failSaves = true;
             // 7 is a marker: a successful save would replace it with 3. Act(true) also asks for
             // the dialog to close, which a failed save must not do.
             settings->lastSlot = 7;
             model->SelectRow(2);
             model->Act(true);
             host->failSaves = false;
             // Puts the clock back, so the next step's save is dated 00:00 whether or not the
             // failed one asked for the time.
             host->minute = 0;
         },
         {true},
         {"セーブ|セーブしてもよろしいですか"},
         [&] {
             EXPECT_FALSE(model->Slot(3).used);
             EXPECT_EQ(model->Slot(3).dateShown, "0000 00/00 00:00");
             EXPECT_EQ(settings->lastSlot, 7);
             EXPECT_EQ(model->SingleSlot(), 3);
             EXPECT_FALSE(model->Closed());
         }},
        {"save into slot 3",
         [&] {
             model->SelectRow(2);
             model->Act(false);
         },
         {true},
         {"セーブ|セーブしてもよろしいですか"},
         [&] {
             // The assertion leaves only this lambda, but that is enough to keep the lines below
             // from reading an absent header.
             ASSERT_TRUE(Header(3));
             EXPECT_STREQ(Header(3)->info.scenarioName, "Scene");
             EXPECT_STREQ(Header(3)->info.comment, "ab");
             EXPECT_EQ(model->Slot(3).colour, CSaveDialogModel::kSavedColour);
             EXPECT_EQ(model->Slot(3).dateShown, "2026/01/01/00:00");
             EXPECT_EQ(settings->lastSlot, 3);
             EXPECT_EQ(model->SingleSlot(), 1);  // the first free row
             EXPECT_FALSE(model->Closed());
         }},
        {"overwrite refused: nothing changes",
         [&] {
             // The save moved the selection to the first free row, so slot 3 has to be selected
             // again. `lastSlot` is set to 0 to show that a refusal does not write it.
             model->SelectRow(Row(3));
             settings->lastSlot = 0;
             model->Act(false);
         },
         {true, false},
         {"セーブ|セーブしてもよろしいですか", "保存|上書きしてよろしいですか。"},
         [&] {
             EXPECT_STREQ(Header(3)->info.dateText, "2026/01/01/00:00");
             EXPECT_EQ(model->Slot(3).dateShown, "2026/01/01/00:00");
             EXPECT_EQ(settings->lastSlot, 0);
         }},
        {"save question cancelled",
         [&] { model->Act(false); },
         {false},
         {"セーブ|セーブしてもよろしいですか"},
         [&] { EXPECT_STREQ(Header(3)->info.dateText, "2026/01/01/00:00"); }},
        {"an empty row cannot be protected",
         [&] { EXPECT_FALSE(model->SetImportance(0, true)); },
         {},
         {},
         [&] { EXPECT_FALSE(SaveFileExists(1, base)); }},
        {"protect slot 3",
         [&] { EXPECT_TRUE(model->SetImportance(Row(3), true)); },
         {},
         {},
         [&] {
             EXPECT_EQ(Header(3)->info.importance, 1);
             // The next two steps call Act and Delete in spite of these answers. The model must
             // refuse by itself and not rely on a disabled button.
             EXPECT_FALSE(model->CanAct());
             EXPECT_FALSE(model->CanDelete());
         }},
        {"a protected slot is not overwritten",
         [&] { model->Act(false); },
         {true},
         {"セーブ|セーブしてもよろしいですか", kProtectedSave},
         [&] { EXPECT_STREQ(Header(3)->info.dateText, "2026/01/01/00:00"); }},
        {"nor deleted",
         [&] { model->Delete(); },
         {},
         {kProtectedDelete},
         [&] { EXPECT_TRUE(SaveFileExists(3, base)); }},
        {"unprotected and overwritten",
         [&] {
             // Once unprotected, the slot takes the usual two questions. The date expected is
             // 00:01, one minute after the first save, so none of the refused attempts in between
             // may have asked for the time.
             model->SetImportance(Row(3), false);
             model->Act(false);
         },
         {true, true},
         {"セーブ|セーブしてもよろしいですか", "保存|上書きしてよろしいですか。"},
         [&] { EXPECT_STREQ(Header(3)->info.dateText, "2026/01/01/00:01"); }},
        {"comment edited",
         [&] {
             model->SelectRow(Row(3));
             EXPECT_EQ(model->CommentText(), "ab");
             // Selecting a row loads its comment, but there is nothing to set until the text has
             // been edited.
             EXPECT_FALSE(model->CanSetComment());
             model->EditComment("mine");
             EXPECT_TRUE(model->SetComment());
         },
         {},
         {},
         [&] { EXPECT_STREQ(Header(3)->info.comment, "mine"); }},
        {"colour chosen",
         [&] {
             host->colour = 0x0000FF;
             model->ChooseColour();
         },
         {},
         {},
         [&] {
             // The chooser is offered the slot's present colour, here still the one given by
             // saving.
             EXPECT_EQ(host->offeredColour, CSaveDialogModel::kSavedColour);
             EXPECT_EQ(Header(3)->info.colour, 0x0000FFu);
             EXPECT_EQ(model->Slot(3).colour, 0x0000FFu);
         }},
        {"delete cancelled",
         [&] { model->Delete(); },
         {false},
         {"削除|本当に削除してよろしいですか。"},
         [&] { EXPECT_TRUE(SaveFileExists(3, base)); }},
        {"deleted",
         [&] { model->Delete(); },
         {true},
         {"削除|本当に削除してよろしいですか。"},
         [&] {
             EXPECT_FALSE(SaveFileExists(3, base));
             // An emptied row shows its date with slashes, unlike the "0000 00/00 00:00" of a slot
             // that had no file when the dialog opened.
             EXPECT_EQ(model->Slot(3).dateShown, "0000/00/00/00:00");
             EXPECT_EQ(model->Slot(3).colour, CSaveDialogModel::kEmptyColour);
             EXPECT_FALSE(model->CanDelete());
             EXPECT_FALSE(model->CanEditComment());
         }},
        {"save and close",
         [&] { model->Act(true); },
         {true},
         {"セーブ|セーブしてもよろしいですか"},
         [&] {
             // The deleted slot was still selected, so the save went back into slot 3. With its
             // file gone there was no overwrite question, hence the single box.
             EXPECT_TRUE(SaveFileExists(3, base));
             EXPECT_TRUE(model->Closed());
             EXPECT_FALSE(model->Cancelled());
         }},
    };
    for (Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Answers and boxes are replaced before the action, so nothing left over from the step
        // before can reach this one.
        host->answers = s.answers;
        host->boxes.clear();
        s.act();
        EXPECT_EQ(host->boxes, s.boxes);
        s.check();
    }
}

TEST_F(SaveDialogTest, TenthSaveAddsAPage) {
    model->Open(CSaveDialogModel::kSave);
    // No answers are queued, so every question is agreed to. The row count is checked before each
    // save: it is still 10 ahead of the tenth and becomes 20 only after it.
    for (int32_t slot = 1; slot <= 10; ++slot) {
        EXPECT_EQ(model->RowCount(), 10) << slot;
        model->SelectRow(Row(slot));
        model->Act(false);
    }
    EXPECT_EQ(model->RowCount(), 20);
    EXPECT_EQ(model->SingleSlot(), 11);
    // Reopened, the ten files fill the first page, so a second one is shown.
    model->Open(CSaveDialogModel::kSave);
    EXPECT_EQ(model->RowCount(), 20);
}

TEST_F(SaveDialogTest, PagesAndSelectionOnOpening) {
    Saved(25, "2020/01/01/00:00", 0, 0);
    Saved(300, "2020/01/01/00:00", 0, 0);  // read but never shown
    std::filesystem::create_directories(temp.Path() + "/save");
    ASSERT_TRUE(WriteFileAtomic(SaveFilePath(base, 7), "junk", 4));
    settings->lastSlot = 25;
    model->Open(CSaveDialogModel::kLoad);
    EXPECT_EQ(TestHost::Utf(model->Title()), "ロードするファイルを選択して下さい");
    // Rows come in pages of ten and slot 25 lies on the third, so 30 are shown. Slot 300 does not
    // stretch the list: it has no row, though Slot(300) still reports its file.
    EXPECT_EQ(model->RowCount(), 30);
    EXPECT_EQ(Row(300), -1);
    EXPECT_TRUE(model->Slot(300).used);
    EXPECT_EQ(model->SingleSlot(), 25);
    ASSERT_EQ(model->Thumbnail().size(), kThumbnailBytes);
    EXPECT_EQ(model->Thumbnail()[0], 25);
    // The damaged file shows as empty and cannot be deleted or protected.
    EXPECT_FALSE(model->Slot(7).used);
    model->SelectRow(Row(7));
    EXPECT_TRUE(model->Thumbnail().empty());
    EXPECT_FALSE(model->CanDelete());
}

TEST_F(SaveDialogTest, SortOrders) {
    // Colours keep red in the lowest byte, then green, then blue, so 0x0000FF is red and 0xFF0000
    // is blue.
    Saved(2, "2021/05/01/10:00", 0x00FF00, 0);  // green, hue 120
    Saved(5, "2023/01/01/00:00", 0x0000FF, 1);  // red, hue 0
    Saved(9, "2022/01/01/00:00", 0xFF0000, 1);  // blue, hue 240
    settings->sortKind = 0;
    settings->sortDirection = 0;
    model->Open(CSaveDialogModel::kSave);
    EXPECT_EQ(Order(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Choosing the key already in use turns the direction round, here from 0 to 1; choosing
    // another key keeps the direction.
    model->Sort(CSaveDialogModel::kByNumber);
    EXPECT_EQ(Order(), (std::vector<int32_t>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(settings->sortDirection, 1);

    // The cases run in sequence, each from the order left by the last. Direction 0 does not mean
    // ascending for every key: it puts the lowest number or hue first, but the newest date and the
    // protected slots. Turning importance round gives {2, 5, 9} and not the mirror image {2, 9,
    // 5}, because slots 5 and 9 are equal and keep their order.
    struct Case {
        CSaveDialogModel::SortKind kind;
        int32_t direction;
        std::vector<int32_t> used;
    } cases[] = {
        {CSaveDialogModel::kByDate, 1, {2, 9, 5}},        // direction kept: oldest first
        {CSaveDialogModel::kByDate, 0, {5, 9, 2}},        // pressed again: newest first
        {CSaveDialogModel::kByImportance, 0, {5, 9, 2}},  // ties keep their order
        {CSaveDialogModel::kByImportance, 1, {2, 5, 9}},
        {CSaveDialogModel::kByColour, 1, {9, 2, 5}},
        {CSaveDialogModel::kByColour, 0, {5, 2, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        model->Sort(c.kind);
        EXPECT_EQ(settings->sortKind, c.kind);
        EXPECT_EQ(settings->sortDirection, c.direction);
        EXPECT_EQ(UsedOrder(), c.used);
        // Empty rows come after the used ones.
        for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(model->RowAt(i).used);
    }
    // The stored order is applied when the dialog opens again.
    model->Open(CSaveDialogModel::kSave);
    EXPECT_EQ(UsedOrder(), (std::vector<int32_t>{5, 2, 9}));

    // White has equal channels and so no hue; it gets 0 and sorts together with red.
    EXPECT_EQ(ColourHue(0xFFFFFF), 0);
    EXPECT_EQ(ColourHue(0x00FFFF), 60);  // yellow
    EXPECT_EQ(ColourHue(0xFF00FF), 300);
}

TEST_F(SaveDialogTest, LoadModeActions) {
    // `v` shows whether a load took place: slot 1 is saved with 5, then the variable is set to 9.
    // It must stay 9 through each refused load and become 5 after the real one.
    data.Vars().SetVar("v", 5);
    Saved(1, "2020/01/01/00:00", 0, 1);
    std::filesystem::create_directories(temp.Path() + "/save");
    std::vector<uint8_t> cut = ReadWholeFile(SaveFilePath(base, 1)).value();
    cut.resize(cut.size() - 10);
    // Slot 2's file is cut short: listed as unusable, refused when loaded.
    ASSERT_TRUE(WriteFileAtomic(SaveFilePath(base, 2), cut.data(), cut.size()));
    data.Vars().SetVar("v", 9);

    model->Open(CSaveDialogModel::kLoad);
    EXPECT_TRUE(model->CanAct());  // a protected slot can be loaded
    model->SelectRow(Row(3));
    // The question comes before the check for data, so even an empty row is asked about first and
    // then refused with a warning.
    host->answers = {true};
    model->Act(false);
    EXPECT_EQ(host->boxes, (std::vector<std::string>{"ロード|ロードしてもよろしいですか",
                                                     "警告！|データが選択されていません"}));
    EXPECT_EQ(data.Vars().GetVar("v"), 9);

    host->boxes.clear();
    model->SelectRow(Row(2));
    model->Act(false);
    ASSERT_EQ(host->boxes.size(), 2u);
    EXPECT_EQ(host->boxes[1], "警告！|このデータは壊れているためロードできません");
    EXPECT_EQ(data.Vars().GetVar("v"), 9);
    EXPECT_FALSE(model->Closed());

    host->boxes.clear();
    model->SelectRow(Row(1));
    // The single "no" is used up by the first Act. The second finds the queue empty, which counts
    // as yes, and loads.
    host->answers = {false};
    model->Act(false);
    EXPECT_EQ(data.Vars().GetVar("v"), 9);
    model->Act(false);
    EXPECT_EQ(data.Vars().GetVar("v"), 5);
    // A successful load closes the dialog even with Act(false), whereas a save with the same
    // argument leaves it open.
    EXPECT_TRUE(model->Closed());
    EXPECT_FALSE(model->Cancelled());
    EXPECT_EQ(settings->lastSlot, 1);

    model->Open(CSaveDialogModel::kLoad);
    // Opening again starts afresh after the earlier load; leaving through Close is what counts as
    // cancelling.
    model->Close();
    EXPECT_TRUE(model->Cancelled());
}

TEST_F(SaveDialogTest, FilesThatCannotBeReadBackAreListedAsUnusable) {
    Saved(1, "2020/01/01/00:00", 0, 0);
    const std::vector<uint8_t> good = ReadWholeFile(SaveFilePath(base, 1)).value();
    // The damaged files differ in kind: far too short, cut after 1000 bytes, the right size with
    // wrong content, and a complete save with one byte too many. The last shows that extra data is
    // refused as well as missing data.
    std::vector<uint8_t> cut(good.begin(), good.begin() + 1000);
    std::vector<uint8_t> foreign(good.size(), 0x41);
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    ASSERT_TRUE(WriteFileAtomic(SaveFilePath(base, 2), "garbage", 7));
    ASSERT_TRUE(WriteFileAtomic(SaveFilePath(base, 3), cut.data(), cut.size()));
    ASSERT_TRUE(WriteFileAtomic(SaveFilePath(base, 4), foreign.data(), foreign.size()));
    ASSERT_TRUE(WriteFileAtomic(SaveFilePath(base, 5), longer.data(), longer.size()));
    std::filesystem::create_directories(temp.Path() + "/save/File6.sav");
    model->Open(CSaveDialogModel::kLoad);
    EXPECT_TRUE(model->Slot(1).used);
    for (int32_t slot : {2, 3, 4, 5}) {
        const CSaveDialogModel::Row& r = model->Slot(slot);
        EXPECT_FALSE(r.used) << slot;
        // `fileExists` without `used` is what sets an unusable file apart from an empty slot, and
        // the row's name says so.
        EXPECT_TRUE(r.fileExists) << slot;
        EXPECT_EQ(r.nameShown, Cp932("このデータは使用できません")) << slot;
        model->SelectRow(Row(slot));
        EXPECT_FALSE(model->CanEditComment());
        EXPECT_FALSE(model->CanDelete());
        EXPECT_TRUE(model->Thumbnail().empty());
        host->boxes.clear();
        model->Act(false);
        // The load question and then the refusal; a load that went through would have closed the
        // dialog.
        ASSERT_EQ(host->boxes.size(), 2u) << slot;
        EXPECT_FALSE(model->Closed());
    }
    EXPECT_EQ(model->Slot(6).nameShown, "NO DATA");  // a folder is no file
    // Saving over one replaces it with a good file.
    model->Open(CSaveDialogModel::kSave);
    model->SelectRow(Row(4));
    host->answers = {true, true};
    model->Act(false);
    EXPECT_TRUE(Header(4).has_value());
}

TEST_F(SaveDialogTest, ScriptedLines) {
    Saved(1, "2020/01/01/00:00", 0, 0);
    Saved(2, "2020/01/02/00:00", 0, 0);
    model->Open(CSaveDialogModel::kSave);
    std::optional<uint32_t> pending;
    // Takes a line through parsing and applying as one step; the result tells whether the line was
    // accepted.
    auto line = [&](const std::string& text) {
        return ApplySaveDialogLine(*model, ParseDialogLine(text), &pending);
    };
    EXPECT_TRUE(line("slot 2"));
    EXPECT_EQ(model->SingleSlot(), 2);
    // A comment typed in UTF-8 is kept as CP932, cut to 259 bytes without splitting a
    // character.
    std::string longComment;
    for (int i = 0; i < 200; ++i) longComment += "雨";
    EXPECT_TRUE(line("comment a" + longComment));
    // Each 雨 takes two bytes in CP932, so the full text would be 1 + 400 bytes. The leading "a"
    // and 129 whole characters make exactly 259, and the other 71 are dropped.
    EXPECT_EQ(model->CommentText().size(), 259u);
    EXPECT_EQ(model->CommentText().substr(0, 3), "a" + Cp932("雨"));
    EXPECT_TRUE(line("comment 雨の 日"));
    EXPECT_TRUE(line("setcomment"));
    EXPECT_EQ(std::string(Header(2)->info.comment), Cp932("雨の 日"));
    host->colour = 0x0000FF;  // the test's host answers the chooser itself
    EXPECT_TRUE(line("colour FF0000"));
    EXPECT_EQ(Header(2)->info.colour, 0x0000FFu);
    // `protect` takes a row index while `slot` takes a slot number, hence the conversion.
    EXPECT_TRUE(line("protect " + std::to_string(Row(2)) + " 1"));
    EXPECT_EQ(Header(2)->info.importance, 1);
    EXPECT_TRUE(line("sort date"));
    EXPECT_EQ(model->SortKindNow(), CSaveDialogModel::kByDate);
    // In turn: a row out of range, a row that is no number, a slot without a row, a missing
    // argument, an unknown sort key, too few colour digits, a byte that is not valid UTF-8, and an
    // unknown command.
    for (const char* bad : {"select 999", "select x", "slot 300", "protect 1", "sort size",
                            "colour 12", "comment \xff", "jump"})
        EXPECT_FALSE(line(bad)) << bad;
    EXPECT_TRUE(line("back"));
    EXPECT_TRUE(model->Closed());
}

TEST_F(SaveDialogTest, SeveralRowsSelected) {
    Saved(1, "2020/01/01/00:00", 0, 0);
    Saved(2, "2020/01/01/00:00", 0, 0);
    model->Open(CSaveDialogModel::kSave);
    model->SelectRow(0);
    // ToggleRow adds to the selection, where SelectRow would replace it. With two rows selected,
    // saving and comment editing are off, while colour and deletion apply to both.
    model->ToggleRow(1);
    EXPECT_EQ(model->SelectedSlots().size(), 2u);
    EXPECT_FALSE(model->CanAct());
    EXPECT_FALSE(model->CanEditComment());
    EXPECT_TRUE(model->CanDelete());
    host->colour = 0x102030;
    model->ChooseColour();
    EXPECT_EQ(Header(1)->info.colour, 0x102030u);
    EXPECT_EQ(Header(2)->info.colour, 0x102030u);
    model->ToggleRow(2);  // an empty row in the selection
    // One empty row is enough to block deletion of the whole selection; toggling it a second time
    // takes it out again.
    EXPECT_FALSE(model->CanDelete());
    model->ToggleRow(2);
    host->answers = {true};
    model->Delete();
    EXPECT_FALSE(SaveFileExists(1, base));
    EXPECT_FALSE(SaveFileExists(2, base));
}

}  // namespace
