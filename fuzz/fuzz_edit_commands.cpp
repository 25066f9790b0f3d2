// kestal-tool edit's command files on the starter game's act 1: any text is
// applied or refused at a line, never crashes, and whatever it leaves is a
// map the editor reads back. Nothing is saved.
#include <stdint.h>

#include <filesystem>
#include <string>

#include "EditTool.hpp"
#include "FuzzSupport.hpp"

namespace {

const tiled::MapEditor *Starter()
{
    static const tiled::MapEditor *ed = [] {
        namespace fs = std::filesystem;
        const fs::path source = fs::path(__FILE__).parent_path().parent_path() / "tools/starter/game";
        const std::string dir = FuzzDir() + "/starter";
        std::error_code ec;
        fs::remove_all(dir, ec);
        fs::copy(source, dir, fs::copy_options::recursive, ec);
        auto *e = new tiled::MapEditor;
        std::string error;
        if (ec || !tiled::OpenAct(dir, "Valley", "1", e, &error)) {
            fprintf(stderr, "fuzz_edit_commands: %s\n", error.c_str());
            abort();
        }
        return e;
    }();
    return ed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tiled::MapEditor ed = *Starter();
    tool::EditRun run;
    tool::RunEditCommands(ed, std::string((const char *)data, size), "commands", &run);
    tiled::MapDocument again;
    std::string error;
    if (!tiled::LoadMapDocument(tiled::MapDocumentText(ed.doc), ed.doc.format, &again, &error))
        __builtin_trap();
    return 0;
}
