// Checks on the book's own content: every scene file loads, texts break well and their fonts
// have every character, art follows the plain SVG the renderer draws.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "platform/render/art_worker.h"
#include "runtime/scene_file.h"
#include "svg_tags.h"

namespace fs = std::filesystem;

namespace {

const fs::path kAssets = KELMO_ASSET_DIR;
const std::string kQuitFile = "quit-50fps.json";

std::optional<std::string> readAsset(const std::string& rel)
{
    std::ifstream in(kAssets / rel, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The scene files, split as the book loads them: all at start, the quit dialog on its own.
struct Scenes {
    std::vector<std::pair<std::string, std::string>> start;
    std::optional<std::string> quit;

    Scenes()
    {
        for (const auto& entry : fs::directory_iterator(kAssets / "scenes")) {
            if (entry.path().extension() != ".json") continue;
            const std::string name = entry.path().filename().string();
            auto text = readAsset("scenes/" + name);
            if (name == kQuitFile)
                quit = text;
            else
                start.emplace_back(name, text.value_or(""));
        }
    }
};

const Scenes& scenes()
{
    static const Scenes s;
    return s;
}

// Every symbol the book can show: the start set and the quit dialog.
const rt::SymbolLibrary& allSymbols()
{
    static const rt::SymbolLibrary lib = [] {
        rt::SymbolLibrary all = rt::loadSceneSet(scenes().start, readAsset).library;
        rt::SceneError err;
        if (scenes().quit)
            if (auto quit = rt::parseSceneFile(*scenes().quit, kQuitFile, err, readAsset))
                all.merge(*quit);
        return all;
    }();
    return lib;
}

std::vector<const rt::SymbolDef*> sortedSymbols()
{
    std::vector<const rt::SymbolDef*> out;
    for (const auto& [name, def] : allSymbols().symbols()) out.push_back(def.get());
    std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->name < b->name; });
    return out;
}

TEST(Scenes, EveryStartFileLoads)
{
    ASSERT_FALSE(scenes().start.empty());
    const rt::SceneSet set = rt::loadSceneSet(scenes().start, readAsset);
    for (const auto& e : set.errors) ADD_FAILURE() << e.describe();
    EXPECT_EQ(set.loaded.size(), scenes().start.size());
}

TEST(Scenes, RootTimelineIsThere)
{
    if (!fs::exists(kAssets / "scenes/root.json")) GTEST_SKIP() << "no root.json yet";
    const rt::SymbolLibrary& lib = rt::loadSceneSet(scenes().start, readAsset).library;
    const rt::SymbolDef* root = lib.find("kelmoBook3");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->frameCount, 71);
    EXPECT_EQ(root->frameOfLabel("mainMenu"), 11);
    EXPECT_EQ(root->frameOfLabel("histoire005"), 61);
}

TEST(Scenes, QuitDialogLoadsOnItsOwn)
{
    ASSERT_TRUE(scenes().quit) << "no " << kQuitFile;
    rt::SceneError err;
    auto quit = rt::parseSceneFile(*scenes().quit, kQuitFile, err, readAsset);
    ASSERT_TRUE(quit) << err.describe();
    // It is placed beside the start symbols, so its names must not shadow theirs.
    const rt::SymbolLibrary start = rt::loadSceneSet(scenes().start, readAsset).library;
    for (const auto& [name, def] : quit->symbols())
        EXPECT_FALSE(start.contains(name))
            << name << " is defined in " << kQuitFile << " and in " << start.find(name)->file;
    EXPECT_TRUE(quit->contains("quit_1"));
}

// A small finger needs about 15 mm: touch areas and buttons take touches over at least 90 stage
// pixels each way, at the smallest scale their placement gives them.
TEST(Scenes, TouchAreasAreBigEnough)
{
    constexpr double kMinSide = 90;
    const rt::SymbolLibrary& lib = allSymbols();
    for (const rt::SymbolDef* def : sortedSymbols()) {
        for (const rt::Placement& p : def->children) {
            if (!p.name.starts_with("ACT") && !p.symbol.starts_with("btn")) continue;
            const rt::SymbolDef* area = lib.find(p.symbol);
            if (!area) continue;
            const std::string where = def->file + ": " + def->name + "/" + p.name;
            if (area->hit.empty()) {
                ADD_FAILURE() << where << " (" << p.symbol << ") has no hit shape: never touched";
                continue;
            }
            double sx = 1e9, sy = 1e9;
            for (const rt::Keyframe& k : p.keyframes) {
                sx = std::min(sx, std::abs(k.scaleX));
                sy = std::min(sy, std::abs(k.scaleY));
            }
            const rt::Rect b = area->hit.bounds();
            EXPECT_GE(b.w * sx, kMinSide) << where << " is " << b.w * sx << " pixels wide";
            EXPECT_GE(b.h * sy, kMinSide) << where << " is " << b.h * sy << " pixels high";
        }
    }
}

// A line may not open with a mark that closes what came before.
TEST(Texts, NoLineStartsWithClosingPunctuation)
{
    static const std::vector<std::string> kClosing = {
        "。", "、", "！", "？", "」", "』", "）", "，", "．", "：", "；",
        "〉", "》", "】", "〕", "!",  "?",  ")",  ",",  ":",  ";",  "»"};
    for (const rt::SymbolDef* def : sortedSymbols()) {
        if (!def->art.text) continue;
        for (size_t f = 0; f < def->art.text->frames.size(); ++f) {
            std::stringstream lines(def->art.text->frames[f]);
            for (std::string line; std::getline(lines, line);) {
                for (const auto& mark : kClosing)
                    EXPECT_FALSE(line.starts_with(mark))
                        << def->file << ": " << def->name << " frame " << f + 1 << ": \"" << line
                        << "\" starts with " << mark;
            }
        }
    }
}

std::vector<char32_t> codepoints(const std::string& s)
{
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        const int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = len == 1 ? c : c & (0x3F >> (len - 1));
        for (int k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

// Tofu shows when a text's own font has no glyph for one of its characters.
TEST(Texts, FontsHaveEveryCharacter)
{
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    std::map<std::string, TTF_Font*> fonts;
    for (const auto& [family, file] : std::map<std::string, std::string>{{"sans", "kelmo-sans.ttf"},
                                                                         {"ja", "kelmo-ja.otf"},
                                                                         {"ko", "kelmo-ko.otf"},
                                                                         {"zh", "kelmo-zh.otf"}}) {
        fonts[family] = TTF_OpenFont((kAssets / "fonts" / file).c_str(), 24);
        EXPECT_TRUE(fonts[family]) << file << ": " << TTF_GetError();
    }
    int texts = 0;
    for (const rt::SymbolDef* def : sortedSymbols()) {
        if (!def->art.text) continue;
        ++texts;
        TTF_Font* font = fonts[def->art.text->font];
        if (!font) continue;
        std::set<char32_t> missing;
        for (const auto& frame : def->art.text->frames)
            for (char32_t cp : codepoints(frame))
                if (cp != '\n' && !TTF_GlyphIsProvided32(font, cp)) missing.insert(cp);
        for (char32_t cp : missing)
            ADD_FAILURE() << def->file << ": " << def->name << ": font " << def->art.text->font
                          << " has no glyph for U+" << std::hex << std::uppercase
                          << static_cast<uint32_t>(cp) << " (re-run tools/subset_fonts.sh)";
    }
    EXPECT_GT(texts, 0) << "no text symbols found";
    for (auto& [family, font] : fonts)
        if (font) TTF_CloseFont(font);
    TTF_Quit();
}

// The ink of a rendered line: its leftmost, rightmost, top and bottom painted pixels.
struct Ink {
    int left = 0, right = -1, top = 0, bottom = -1;
};

Ink inkOf(SDL_Surface* s)
{
    Ink ink{s->w, -1, s->h, -1};
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                            y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            if ((row[x] >> 24) < 64) continue;  // faint anti-aliasing does not count
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    SDL_UnlockSurface(s);
    return ink;
}

// Text is neither shrunk nor clipped when drawn: ink outside its box runs out of its bubble.
// Lines are laid out as the renderer does: one step of size x lineHeight each, the font's
// height centred in its step, the line placed by its alignment.
TEST(Texts, InkStaysInItsBox)
{
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    const std::map<std::string, std::string> kFiles = {{"sans", "kelmo-sans.ttf"},
                                                       {"ja", "kelmo-ja.otf"},
                                                       {"ko", "kelmo-ko.otf"},
                                                       {"zh", "kelmo-zh.otf"}};
    std::map<std::pair<std::string, int>, TTF_Font*> fonts;
    for (const rt::SymbolDef* def : sortedSymbols()) {
        if (!def->art.text) continue;
        const rt::TextArt& t = *def->art.text;
        const int px = static_cast<int>(std::lround(t.size));
        TTF_Font*& font = fonts[{t.font, px}];
        if (!font) font = TTF_OpenFont((kAssets / "fonts" / kFiles.at(t.font)).c_str(), px);
        ASSERT_TRUE(font) << t.font << ": " << TTF_GetError();
        const double step = t.size * t.lineHeight;
        for (size_t f = 0; f < t.frames.size(); ++f) {
            std::stringstream lines(t.frames[f]);
            int i = 0;
            for (std::string line; std::getline(lines, line); ++i) {
                if (line.empty()) continue;
                SDL_Surface* s = TTF_RenderUTF8_Blended(font, line.c_str(), {0, 0, 0, 255});
                if (!s) continue;
                const Ink ink = inkOf(s);
                double x = 0;
                if (t.align == rt::TextArt::Align::Center) x = (t.box.w - s->w) / 2;
                if (t.align == rt::TextArt::Align::Right) x = t.box.w - s->w;
                const double y = i * step + (step - TTF_FontHeight(font)) / 2;
                SDL_FreeSurface(s);
                if (ink.right < 0) continue;
                // A descender's tip past the edge reads as inside; a word past it does not.
                const double slack = std::max(2.0, t.size / 10);
                const bool inside = x + ink.left >= -slack && x + ink.right < t.box.w + slack &&
                                    y + ink.top >= -slack && y + ink.bottom < t.box.h + slack;
                EXPECT_TRUE(inside)
                    << def->file << ": " << def->name << " frame " << f + 1 << " line " << i + 1
                    << " \"" << line << "\": ink spans x " << x + ink.left << ".." << x + ink.right
                    << ", y " << y + ink.top << ".." << y + ink.bottom << " of a box " << t.box.w
                    << " x " << t.box.h;
            }
        }
    }
    for (auto& [key, font] : fonts)
        if (font) TTF_CloseFont(font);
    TTF_Quit();
}

// A Chinese text set in the Japanese font would show Japanese shapes of shared ideographs.
TEST(Texts, VariantsUseTheirLanguagesFont)
{
    static const std::map<std::string, std::string> kFontOfSuffix = {
        {"FR", "sans"}, {"EN", "sans"}, {"DE", "sans"}, {"ES", "sans"},
        {"IT", "sans"}, {"JA", "ja"},   {"KO", "ko"},   {"ZH", "zh"}};
    const rt::SymbolLibrary& lib = allSymbols();
    for (const rt::SymbolDef* def : sortedSymbols()) {
        for (const rt::Placement& p : def->children) {
            if (p.name.size() < 3) continue;
            auto want = kFontOfSuffix.find(p.name.substr(p.name.size() - 2));
            const rt::SymbolDef* child = lib.find(p.symbol);
            if (want == kFontOfSuffix.end() || !child || !child->art.text) continue;
            EXPECT_EQ(child->art.text->font, want->second)
                << def->file << ": " << def->name << "/" << p.name << " (" << p.symbol << ")";
        }
    }
}

// What an editor of each language marks: French sets a no-break space (U+00A0) before ! ? : ;
// so that the mark never wraps onto a line of its own, and French, English and Italian write the
// curly apostrophe. One line per fault, naming the mark and what stands before it.
std::vector<std::string> typographyFaults(const std::string& lang, const std::string& text)
{
    static const std::string kNoBreak = "\u00A0";
    std::vector<std::string> faults;
    const bool french = lang == "FR";
    const bool curly = french || lang == "EN" || lang == "IT";
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const std::string before = text.substr(i >= 12 ? i - 12 : 0, i >= 12 ? 12 : i);
        if (curly && c == '\'')
            faults.push_back("straight apostrophe after \"" + before + "\": write \u2019 (U+2019)");
        if (!french || (c != '!' && c != '?' && c != ':' && c != ';')) continue;
        if (i > 0 && std::string("!?:;").find(text[i - 1]) != std::string::npos) continue;  // "?!"
        if (i >= 2 && text.compare(i - 2, 2, kNoBreak) == 0) continue;
        faults.push_back(std::string("'") + c + "' after \"" + before + "\"" +
                         (i > 0 && text[i - 1] == ' '
                              ? ": the space before it must be U+00A0"
                              : ": wants a no-break space (U+00A0) before it"));
    }
    return faults;
}

TEST(Texts, TypographyRulesSeeEachFault)
{
    struct Case {
        const char* lang;
        const char* text;
        size_t faults;
    };
    const Case cases[] = {
        {"FR", "Bravo\u00A0! Qui est-ce\u00A0? Voil\u00E0\u00A0: le tas\u00A0; fini.", 0},
        {"FR", "Bravo !", 1},
        {"FR", "Bravo!", 1},
        {"FR", "Quoi\u00A0?!", 0},
        {"FR", "Qui est-ce ? Touche ses oreilles !", 2},
        {"FR", "C'est le renard\u00A0!", 1},
        {"FR", "C\u2019est le renard\u00A0!", 0},
        {"EN", "It's the fox!", 1},
        {"EN", "It\u2019s the fox! Who is it? Note: quick;", 0},
        {"IT", "Che bella giornata d'autunno!", 1},
        {"DE", "Das ist ja der Fuchs! Wer ist's?", 0},
        {"JA", "\u3060\u308C\u304B\u306A\uFF1F", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(typographyFaults(c.lang, c.text).size(), c.faults)
            << c.lang << " \"" << c.text
            << "\": " << ::testing::PrintToString(typographyFaults(c.lang, c.text));
}

// Every text of every scene file, in the language of the variant set it belongs to.
TEST(Texts, FrenchSpacingAndApostrophesEverywhere)
{
    const rt::SymbolLibrary& lib = allSymbols();
    std::map<std::string, std::string> langOf;  // text symbol -> language
    std::function<void(const std::string&, const std::string&, int)> mark =
        [&](const std::string& name, const std::string& lang, int depth) {
            const rt::SymbolDef* def = lib.find(name);
            if (!def || depth > 32) return;
            if (def->art.text) langOf.emplace(name, lang);
            for (const rt::Placement& p : def->children) mark(p.symbol, lang, depth + 1);
        };
    static const std::set<std::string> kLangs = {"FR", "EN", "DE", "ES", "IT", "JA", "KO", "ZH"};
    for (const rt::SymbolDef* def : sortedSymbols())
        for (const rt::Placement& p : def->children)
            if (p.name.size() > 2 && kLangs.count(p.name.substr(p.name.size() - 2)))
                mark(p.symbol, p.name.substr(p.name.size() - 2), 0);
    int checked = 0;
    for (const auto& [name, lang] : langOf) {
        const rt::SymbolDef* def = lib.find(name);
        for (size_t f = 0; f < def->art.text->frames.size(); ++f) {
            ++checked;
            for (const std::string& fault : typographyFaults(lang, def->art.text->frames[f]))
                ADD_FAILURE() << def->file << ": " << name << " (" << lang << ") frame " << f + 1
                              << ": " << fault;
        }
    }
    EXPECT_GT(checked, 0) << "no language variant texts found";
}

// The renderer draws plain SVG: shapes and gradients whose geometry is given in percentages.
TEST(Art, SvgStaysPlain)
{
    static const std::set<std::string> kElements = {
        "svg",  "g",     "defs",     "path",    "circle",         "ellipse",
        "rect", "line",  "polyline", "polygon", "linearGradient", "radialGradient",
        "stop", "title", "desc"};
    static const std::set<std::string> kGradientGeometry = {"x1", "y1", "x2", "y2", "cx",
                                                            "cy", "r",  "fx", "fy", "offset"};
    const std::regex attr(R"(([\w:-]+)\s*=\s*["']([^"']*)["'])");
    std::set<std::string> files;
    for (const rt::SymbolDef* def : sortedSymbols())
        if (!def->art.svg.empty()) files.insert(def->art.svg);
    for (const auto& file : files) {
        const auto text = readAsset(file);
        if (!text) continue;  // the loader already reports it
        forEachTag(*text, [&](std::string_view tagName, std::string_view tagAttrs) {
            const std::string name(tagName);
            if (!kElements.count(name)) ADD_FAILURE() << file << ": <" << name << "> is not drawn";
            if (name != "linearGradient" && name != "radialGradient" && name != "stop") return;
            const std::string attrs(tagAttrs);
            for (auto a = std::sregex_iterator(attrs.begin(), attrs.end(), attr);
                 a != std::sregex_iterator(); ++a) {
                const std::string key = (*a)[1], value = (*a)[2];
                if (kGradientGeometry.count(key) && !value.ends_with("%"))
                    ADD_FAILURE() << file << ": <" << name << " " << key << "=\"" << value
                                  << "\"> needs a percentage";
            }
        });
    }
}

// Art that fills the whole stage (a screen's background) hides the page under it at every
// output size: a seam where two shapes meet on a fraction of a pixel lets the white through as
// a faint line, and costs a blend of the whole screen each frame instead of a copy.
TEST(Art, ScreenBackgroundsCoverEveryPixel)
{
    std::set<std::string> files;
    for (const rt::SymbolDef* def : sortedSymbols()) {
        const rt::Rect& box = def->art.svgBox;
        if (!def->art.svg.empty() && box.x == 0 && box.y == 0 && box.w == 1024 && box.h == 768)
            files.insert(def->art.svg);
    }
    EXPECT_FALSE(files.empty()) << "no screen background found";
    const struct {
        int w, h;
    } sizes[] = {{1024, 768}, {2732, 2048}, {2048, 1536}, {1366, 1024}};
    for (const auto& file : files) {
        const auto text = readAsset(file);
        if (!text) continue;  // the loader already reports it
        for (const auto& size : sizes) {
            SDL_Surface* s = platform::rasteriseSvg(*text, size.w, size.h);
            ASSERT_NE(s, nullptr) << file;
            int seeThrough = 0, firstRow = -1;
            for (int y = 0; y < s->h; ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(
                    static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch);
                for (int x = 0; x < s->w; ++x)
                    if (row[x] >> 24 != 0xff && seeThrough++ == 0) firstRow = y;
            }
            EXPECT_EQ(seeThrough, 0) << file << " at " << size.w << "x" << size.h
                                     << ": the first see-through pixel is on row " << firstRow;
            SDL_FreeSurface(s);
        }
    }
}

}  // namespace
