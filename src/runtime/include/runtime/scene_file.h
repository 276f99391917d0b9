#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "symbol.h"

namespace rt {

// The first fault found in a scene file, pointing at the file, the symbol and the field.
struct SceneError {
    std::string file;
    std::string symbol;  // empty when the fault is outside any symbol
    std::string field;   // e.g. "children[3].symbol"; empty for the file as a whole
    std::string message;

    // "story2.json: symbol page01_169: field children[3].symbol: unknown symbol 's2_leaf'"
    std::string describe() const;
};

// Reads an asset by its path relative to the asset folder; nullopt when it cannot be read.
using AssetReader = std::function<std::optional<std::string>(const std::string& relPath)>;

// Parses one scene file into its symbols, or returns nullopt with the first fault in err.
// Children may name symbols of other files only when `known` says they exist; pass {} to
// require every referenced symbol in this file. Never throws.
std::optional<SymbolLibrary> parseSceneFile(
    std::string_view text, const std::string& fileName, SceneError& err,
    const AssetReader& readAsset, const std::function<bool(const std::string&)>& known = {});

// What the scene loader takes from an art file: whether it could be read, what is wrong with it
// (empty when it passes checkSvg) and its view box (or 0, 0, width, height).
struct ArtCheck {
    bool read = false;
    std::string fault;
    Rect viewBox;
};
using ArtChecker = std::function<ArtCheck(const std::string& relPath)>;

// The same, for a caller that reads and checks the art itself (once for many scene files):
// the art is taken as `checkArt` says, and not read again here.
std::optional<SymbolLibrary> parseSceneFile(
    std::string_view text, const std::string& fileName, SceneError& err, const ArtChecker& checkArt,
    const std::function<bool(const std::string&)>& known = {});

// Scene files as the book loads them at start.
struct SceneSet {
    SymbolLibrary library;            // the symbols of every file that loaded
    std::vector<SceneError> errors;   // one per file left out
    std::vector<std::string> loaded;  // names of the files that loaded, in name order
};

// Parses every (file name, text) pair. A file with a fault is reported and left out; cross-file
// references are resolved after, so a file whose children name a symbol no good file defines
// is left out too (repeated until stable). A symbol defined twice is a fault of the later file
// by name order. Never throws.
SceneSet loadSceneSet(const std::vector<std::pair<std::string, std::string>>& files,
                      const AssetReader& readAsset);

// What loadSceneSet does once each file is parsed, for files already parsed on their own (with a
// `known` that takes every other file's symbols on trust): the same clashes, references and
// cycles, the same result, without reading any file again.
SceneSet linkSceneFiles(std::vector<std::pair<std::string, SymbolLibrary>> files);

// The most shapes one piece of art may draw: past it, rasterising it would stall the frame it is
// drawn on (see checkSvg()).
constexpr size_t kMostArtShapes = 2000;

// The small well-formedness check applied to SVG art: balanced tags, an <svg> root with a
// viewBox or width and height, no scripts and no external references. Returns an empty string
// when the document passes, else what is wrong.
std::string checkSvg(std::string_view svg);
// The same check, giving the document's view box (or 0, 0, width, height) when it passes.
std::string checkSvg(std::string_view svg, Rect& viewBox);

}  // namespace rt
