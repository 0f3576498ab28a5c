// Renders the text mode's 8 × 16 character set from a TrueType font and writes it as a C++
// source file. Run by the build:
//
//   text_font_generator FONT.ttf OUTPUT.cpp
//
// Characters follow code page 437. Ordinary characters are drawn at the size whose advance
// is 8 pixels, on a baseline 4 rows above the cell's bottom. Box-drawing and block
// characters are stretched to fill the whole cell, so that lines and shades join their
// neighbours. A character that the font lacks stays blank.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {

constexpr int cell_width = 8;
constexpr int cell_height = 16;
constexpr int baseline = 12;   // rows above the baseline
constexpr int oversample = 8;  // each cell pixel is rendered from 8 × 8 samples

using Glyph = std::array<std::uint8_t, cell_height>;

// Unicode for each code-page-437 position; 0 leaves the character blank.
constexpr std::array<char32_t, 256> code_page_437 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x0000,  // F8
};

bool fills_cell(char32_t c) {
    return c >= 0x2500 && c <= 0x259F;
}

// Renders one character at `oversample` times the cell's resolution and reduces it: a cell
// pixel is set when at least 40 % of its samples are covered.
bool render(FT_Face face, char32_t code, Glyph& out) {
    out.fill(0);
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0) {
        return false;
    }
    const double units = face->units_per_EM;
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) != 0) {
        return false;
    }
    const double advance = static_cast<double>(face->glyph->metrics.horiAdvance);
    const double ascender = face->ascender;
    const double descender = face->descender;

    // Pixels per font unit, horizontally and vertically, at the oversampled resolution, and
    // where the origin lies in the oversampled cell.
    double sx = cell_width * oversample / advance;
    double sy = sx;
    double origin_y = baseline * oversample;
    if (fills_cell(code)) {
        sy = cell_height * oversample / (ascender - descender);
        origin_y = ascender * sy;
    }
    // Pixels per em (26.6) at the oversampled resolution, different across and down for the
    // characters that fill the cell.
    FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(std::lround(sx * units * 64.0)),
                     static_cast<FT_F26Dot6>(std::lround(sy * units * 64.0)), 72, 72);
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_NO_HINTING | FT_LOAD_TARGET_NORMAL) !=
        0) {
        return false;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;

    constexpr int width = cell_width * oversample;
    constexpr int height = cell_height * oversample;
    std::array<std::array<int, width>, height> coverage{};
    const int left = slot->bitmap_left;
    const int top = static_cast<int>(std::lround(origin_y)) - slot->bitmap_top;
    for (unsigned r = 0; r < bitmap.rows; ++r) {
        for (unsigned c = 0; c < bitmap.width; ++c) {
            const int x = left + static_cast<int>(c);
            const int y = top + static_cast<int>(r);
            if (x < 0 || x >= width || y < 0 || y >= height) {
                continue;
            }
            coverage[y][x] = bitmap.buffer[r * bitmap.pitch + c];
        }
    }
    for (int row = 0; row < cell_height; ++row) {
        for (int col = 0; col < cell_width; ++col) {
            int sum = 0;
            for (int y = 0; y < oversample; ++y) {
                for (int x = 0; x < oversample; ++x) {
                    sum += coverage[row * oversample + y][col * oversample + x];
                }
            }
            if (sum * 10 >= 255 * oversample * oversample * 4) {
                out[row] |= static_cast<std::uint8_t>(0x80 >> col);
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: text_font_generator FONT.ttf OUTPUT.cpp\n";
        return 2;
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0) {
        std::cerr << "text_font_generator: cannot load the font " << argv[1] << '\n';
        return 1;
    }
    std::array<Glyph, 256> glyphs{};
    int missing = 0;
    for (int i = 0; i < 256; ++i) {
        const char32_t code = code_page_437[i];
        if (code != 0 && code != 0x20 && !render(face, code, glyphs[i])) {
            ++missing;
        }
    }
    // Character DBh is the full block and FEh the small square; whatever the font draws,
    // the full block covers the whole cell.
    glyphs[0xDB].fill(0xFF);
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    std::ofstream out(argv[2]);
    out << "// Generated by text_font_generator from " << argv[1] << "; do not edit.\n\n"
        << "#include \"pc/text_font.h\"\n\n"
        << "namespace pelomar::pc {\n\n"
        << "const std::array<std::array<std::uint8_t, 16>, 256> text_font = {{\n";
    for (int i = 0; i < 256; ++i) {
        out << "    {{";
        for (int r = 0; r < cell_height; ++r) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", glyphs[i][r]);
            out << hex << (r + 1 < cell_height ? ", " : "");
        }
        out << "}},  // " << i << '\n';
    }
    out << "}};\n\n}  // namespace pelomar::pc\n";
    if (!out) {
        std::cerr << "text_font_generator: cannot write " << argv[2] << '\n';
        return 1;
    }
    if (missing > 0) {
        std::cerr << "text_font_generator: " << missing << " characters are not in the font\n";
    }
    return 0;
}
