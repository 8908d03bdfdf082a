// The command table: every command has one entry with its id, group and presentation, found by
// its name in any case; the scene composer carries out exactly the scene group's commands; the
// presenter table runs the handler of the command last parsed.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/diagnostics.h"
#include "platform/message_box.h"
#include "script/command_presenters.h"
#include "script/command_table.h"
#include "script/scene_composer.h"
#include "script/script_data.h"

using namespace tessaroy;

namespace {

TEST(CommandTable, EveryIdHasOneEntryInItsGroupsRange) {
    std::set<std::string> names;
    CommandGroup previous = CommandGroup::kFlow;
    for (size_t i = 1; i < size_t(CommandId::kCount); ++i) {
        const CommandSpec* spec = CommandOf(CommandId(i));
        ASSERT_NE(spec, nullptr) << "id " << i;
        EXPECT_EQ(size_t(spec->id), i);
        EXPECT_NE(spec->handler, nullptr) << spec->name;
        // Ids run through the groups in order, so a group's ids form one range.
        EXPECT_GE(int(spec->group), int(previous)) << spec->name;
        previous = spec->group;
        EXPECT_TRUE(names.insert(spec->name).second) << spec->name;
        std::string upper(spec->name);
        for (char& c : upper) c = char(toupper(c));
        EXPECT_EQ(FindCommand(upper), spec);
    }
    EXPECT_EQ(AllCommands().size(), size_t(CommandId::kCount) - 1);
    EXPECT_EQ(CommandOf(CommandId::kNone), nullptr);
    EXPECT_EQ(FindCommand("NoSuchCommand"), nullptr);
    EXPECT_EQ(FindCommand("/winfontcolor")->id, CommandId::kWinFontColorOff);
}

class ParsedCommand : public testing::Test {
protected:
    void SetUp() override {
        SetMessageBoxMode(MessageBoxMode::kHeadless);
        ResetDataErrors();
    }
    void Parse(const std::string& statement) {
        (void)data.ParseCommand(statement.data(), statement.size());  // only the id is looked at
    }
    CScriptData data;
};

TEST_F(ParsedCommand, TheComposerCarriesOutTheSceneGroupOnly) {
    CSceneComposer composer;
    ASSERT_TRUE(composer.Init(16, 16));
    for (const CommandSpec& spec : AllCommands()) {
        if (spec.group != CommandGroup::kScene) continue;
        Parse("<" + std::string(spec.name) + ">");
        ASSERT_EQ(data.Command(), spec.id) << spec.name;
        EXPECT_TRUE(composer.ExecuteCommand(data)) << spec.name;
    }
    for (const char* other : {"<WinPos def,def>", "<SndStop bgm01>", "<SysLock ON>"}) {
        Parse(other);
        EXPECT_FALSE(composer.ExecuteCommand(data)) << other;
    }
}

TEST_F(ParsedCommand, PresentersRunTheLastCommandsHandler) {
    CCommandPresenters presenters;
    std::string ran;
    presenters.AddGroup(CommandGroup::kSound, [&](CScriptData& d) { ran = d.CanonicalName(); });
    presenters.Add(CommandId::kSysLock, [&](CScriptData&) { ran = "lock"; });
    for (const CommandSpec& spec : AllCommands())
        EXPECT_EQ(presenters.Has(spec.id),
                  spec.group == CommandGroup::kSound || spec.id == CommandId::kSysLock)
            << spec.name;
    Parse("<sndplay se01,a.ogg>");
    EXPECT_TRUE(presenters.Run(data));
    EXPECT_EQ(ran, "SndPlay");
    Parse("<SysLock ON>");
    EXPECT_TRUE(presenters.Run(data));
    EXPECT_EQ(ran, "lock");
    Parse("<WinPos 1,2>");
    EXPECT_FALSE(presenters.Run(data));
    Parse("<Nonsense>");
    EXPECT_EQ(data.Command(), CommandId::kNone);
    EXPECT_FALSE(presenters.Run(data));
}

}  // namespace
