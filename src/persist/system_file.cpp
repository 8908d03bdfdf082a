// Loading and saving the system data under the install folder.
#include "persist/system_file.h"

#include "core/sjis.h"
#include "platform/file_system.h"
#include "script/variable_store.h"

namespace tessaroy {

namespace {

// Keeps the system data block and the global script variables in one file: loading decodes the
// block and then hands its values to the store, saving gathers them from the store before writing.
std::string FilePath(const std::string& baseFolder) {
    return NativePath(baseFolder + "sys\\system.dat");
}

}  // namespace

void LoadSystemData(SystemData& d, VariableStore& vars, const std::string& baseFolder,
                    const std::vector<SpeakerEntry>* speakers) {
    std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(FilePath(baseFolder));
    if (!bytes) {
        // Without a file the variable store is left as it is.
        SetSystemDefaults(d, 0, speakers);
        return;
    }
    DecodeSystemData(*bytes, d, speakers);
    // Matched by index, so the order of the store must not change between runs.
    for (int32_t i = 0; i < VariableStore::kCapacity; ++i)
        if (i < vars.Count() && VariableStore::IsGlobalName(FieldText(vars.Record(i).name)))
            vars.SetVarAt(i, d.variables[i]);
}

bool SaveSystemData(SystemData& d, const VariableStore& vars, const std::string& baseFolder) {
    // Entries of other variables keep what the block held. The block is updated even if the write
    // then fails.
    for (int32_t i = 0; i < vars.Count(); ++i)
        if (VariableStore::IsGlobalName(FieldText(vars.Record(i).name)))
            d.variables[i] = vars.Record(i).value;
    if (!MakeDirectories(NativePath(baseFolder + "sys"))) return false;
    return WriteFileAtomic(FilePath(baseFolder), &d, sizeof d);
}

}  // namespace tessaroy
