// A script data object over scripts and tables held in memory, with message boxes answered
// headless and recorded, and appended text collected.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/sjis.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"
#include "script/entry_source.h"
#include "script/script_data.h"
#include "support/cp932_text.h"

using namespace tessaroy;

class ScriptFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageBoxMode(MessageBoxMode::kHeadless);
        SetMessageBoxObserver([this](const std::string& caption, const std::string& text, int32_t) {
            boxes.push_back(caption + ": " + text);
        });
        ResetDataErrors();
        data.SetScriptSource(&source);
        data.SetAppendText([this](MessagePage&, const FontRecord&, std::string_view text) {
            appended.push_back(Cp932ToUtf8(text));
        });
    }
    void TearDown() override { SetMessageBoxObserver(nullptr); }

    void AddScript(const std::string& name, std::string_view utf8) {
        source.Add(name, GameBytes(utf8));
    }
    // Loads "main.txt" with the given text and runs it until it ends, pauses for a choice or
    // has run limit statements; answers the step results seen.
    std::vector<StepResult> Run(std::string_view utf8, int limit = 1000) {
        AddScript("main.txt", utf8);
        EXPECT_EQ(data.LoadScript("main.txt"), 1);
        return Continue(limit);
    }
    std::vector<StepResult> Continue(int limit = 1000) {
        std::vector<StepResult> seen;
        for (int i = 0; i < limit; ++i) {
            StepResult r = data.ClassifyStatement();
            seen.push_back(r);
            if (r == StepResult::kEnd) break;
        }
        return seen;
    }
    StepResult Parse(std::string_view utf8) {
        std::string st = GameText(utf8);
        return data.ParseCommand(st.data(), st.size());
    }

    CMemoryEntrySource source;
    CScriptData data;
    std::vector<std::string> boxes;
    std::vector<std::string> appended;
};
