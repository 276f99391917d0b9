// Feeds arbitrary bytes to the scene loader. The input is split at its first NUL: the first part
// is a scene file, the rest is both the SVG any art of it reads and a second file of a scene set.
// Any crash, hang or sanitizer report is a fault; a refused file is an expected outcome, refused
// alike by every way the loader reads a file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/scene_file.h"

// The same names, each with the same frames, stops and number of children.
static bool sameSymbols(const rt::SymbolLibrary& a, const rt::SymbolLibrary& b)
{
    for (const auto& [name, def] : a.symbols()) {
        const rt::SymbolDef* other = b.find(name);
        if (!other || other->frameCount != def->frameCount || other->stops != def->stops ||
            other->children.size() != def->children.size())
            return false;
    }
    return a.symbols().size() == b.symbols().size();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\0');
    const std::string scene = input.substr(0, cut);
    const std::string rest = cut == std::string::npos ? std::string() : input.substr(cut + 1);
    const rt::AssetReader reader = [&](const std::string&) -> std::optional<std::string> {
        return rest;
    };

    rt::SceneError err;
    const auto lib = rt::parseSceneFile(scene, "fuzz.json", err, reader);
    if (lib) {
        for (const auto& [name, def] : lib->symbols())
            if (def->name != name || def->frameCount < 1) __builtin_trap();
    } else if (err.message.empty()) {
        __builtin_trap();  // a refusal must say why
    }
    // Behind a byte order mark the file goes the full JSON library's way: the same symbols, or
    // the same fault, as the file read symbol by symbol or whole. (A syntax error is told at its
    // place in the text, which the mark moves.)
    const std::string mark = "\xEF\xBB\xBF";
    if (!scene.starts_with(mark)) {
        rt::SceneError fullErr;
        const auto full = rt::parseSceneFile(mark + scene, "fuzz.json", fullErr, reader);
        if (bool(lib) != bool(full)) __builtin_trap();
        if (lib && !sameSymbols(*lib, *full)) __builtin_trap();
        if (!lib && err.describe() != fullErr.describe() &&
            !err.message.starts_with("not valid JSON"))
            __builtin_trap();
    }
    rt::checkSvg(input);

    const rt::SceneSet set = rt::loadSceneSet({{"b.json", scene}, {"a.json", rest}}, reader);
    if (set.loaded.size() + set.errors.size() != 2)
        __builtin_trap();  // each file: loaded or one error
    return 0;
}
