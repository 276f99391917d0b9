// Feeds arbitrary bytes to the scene loader. The input is split at its first NUL: the first part
// is a scene file, the rest is both the SVG any art of it reads and a second file of a scene set.
// Any crash, hang or sanitizer report is a fault; a refused file is an expected outcome.
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/scene_file.h"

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
    if (auto lib = rt::parseSceneFile(scene, "fuzz.json", err, reader)) {
        for (const auto& [name, def] : lib->symbols())
            if (def->name != name || def->frameCount < 1) __builtin_trap();
    } else if (err.message.empty()) {
        __builtin_trap();  // a refusal must say why
    }
    rt::checkSvg(input);

    const rt::SceneSet set = rt::loadSceneSet({{"b.json", scene}, {"a.json", rest}}, reader);
    if (set.loaded.size() + set.errors.size() != 2)
        __builtin_trap();  // each file: loaded or one error
    return 0;
}
