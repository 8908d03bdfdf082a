// Feeds arbitrary bytes to the script reader: split them as a script and run the statements
// (bounded, since a script may loop for ever by design), parse them as one command, and read
// them as the data tables, and decode them as the stored story record and system data. The
// first byte picks the variant.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/message_box.h"
#include "script/data_tables.h"
#include "script/entry_source.h"
#include "script/script_data.h"
#include "script/script_state.h"
#include "script/system_data.h"
#include "script/variable_store.h"

using namespace tessaroy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        SetMessageBoxMode(MessageBoxMode::kHeadless);
        return true;
    }();
    (void)once;
    if (size == 0) return 0;
    uint8_t mode = data[0] % 4;
    std::span<const uint8_t> body(data + 1, size - 1);

    auto script = std::make_unique<CScriptData>();
    script->Vars().Declare("a", 0, INT32_MIN, INT32_MAX);
    script->Vars().Declare("b", 3, 0, 10);
    script->SetAppendText([](MessagePage&, const FontRecord&, std::string_view) {});
    CMemoryEntrySource source;
    source.Add("other.txt", std::vector<uint8_t>(body.begin(), body.end()));
    script->SetScriptSource(&source);

    if (mode == 0) {
        if (script->LoadScriptFromMemory("main.txt", body) != 1) return 0;
        size_t limit = script->Script().StatementCount() * 2 + 64;
        for (size_t i = 0; i < limit; ++i)
            if (script->ClassifyStatement() == StepResult::kEnd) break;
    } else if (mode == 1) {
        script->ParseCommand(reinterpret_cast<const char*>(body.data()), body.size());
        for (int i = 0; i < script->ArgCount(); ++i) script->EvalArg(script->Arg(i));
    } else if (mode == 3) {
        // The stored records: the bytes padded to a story record, and as system data.
        std::vector<uint8_t> record(body.begin(), body.end());
        record.resize(kScriptStateSize);
        auto state = std::make_unique<ScriptState>();
        std::string error;
        // Only that decoding never fails unsafely is checked; a refused record is fine.
        (void)DecodeScriptState(record, *state, &error);
        auto system = std::make_unique<SystemData>();
        DecodeSystemData(body, *system);
    } else {
        VariableStore vars;
        vars.LoadTable(body);
        DataTables tables;
        tables.LoadIcons(body);
        tables.LoadNamePlates(body);
        tables.LoadMusic(body);
        tables.LoadScenes(body, vars);
        tables.LoadPictures(body);
        for (int i = -1; i <= DataTables::kMaxRows; ++i) {
            tables.SceneScript(i, vars);
            tables.PictureRowSeen(i, [](const std::string&) { return true; });
        }
    }
    return 0;
}
