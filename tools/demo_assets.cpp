// demo_assets: makes every picture, sound and movie of the demo game and lays them out as
// an installed game folder.
//   demo_assets game OUT_DIR [ESPEAK]   cg/, voice/, bgm/, movie/ under OUT_DIR
//   demo_assets sjis IN.txt OUT.txt     UTF-8 source to Shift-JIS (fails on unmappable text)
// Everything is drawn or synthesized here, deterministically, so the build is repeatable.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/CwpCodec.h"
#include "engine/MemoryFile.h"
#include "engine/PackArchive.h"
#include "engine/Presenter32.h"
#include "engine/Surface.h"
#include "platform/Sjis.h"
#include "platform/ffmpeg/MovieFixture.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kMagenta = 0xFF00FF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;

int Fail(const std::string& message) {
    std::fprintf(stderr, "demo_assets: %s\n", message.c_str());
    return 1;
}

// ---------------------------------------------------------------- pictures

struct Image {
    int w = 0, h = 0;
    std::vector<uint32_t> px;  // 0x00RRGGBB
    Image(int width, int height, uint32_t fill = 0) : w(width), h(height), px(size_t(width) * height, fill) {}
    void Set(int x, int y, uint32_t c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * w + x] = c;
    }
    uint32_t Get(int x, int y) const { return px[size_t(y) * w + x]; }
    void Fill(int x0, int y0, int x1, int y1, uint32_t c) {
        for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(w, x1); ++x) px[size_t(y) * w + x] = c;
    }
    void Frame(int x0, int y0, int x1, int y1, uint32_t c, int t = 1) {
        Fill(x0, y0, x1, y0 + t, c);
        Fill(x0, y1 - t, x1, y1, c);
        Fill(x0, y0, x0 + t, y1, c);
        Fill(x1 - t, y0, x1, y1, c);
    }
    void Ellipse(int cx, int cy, int rx, int ry, uint32_t c) {
        for (int y = cy - ry; y <= cy + ry; ++y)
            for (int x = cx - rx; x <= cx + rx; ++x) {
                const double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
                if (dx * dx + dy * dy <= 1.0) Set(x, y, c);
            }
    }
    void VGradient(int x0, int y0, int x1, int y1, uint32_t top, uint32_t bottom);
    // Copies a rectangle of another picture to (x, y).
    void Paste(const Image& from, int sx, int sy, int sw, int sh, int x, int y) {
        for (int j = 0; j < sh; ++j)
            for (int i = 0; i < sw; ++i) Set(x + i, y + j, from.Get(sx + i, sy + j));
    }
};

uint32_t Mix(uint32_t a, uint32_t b, double t) {
    auto ch = [&](int s) {
        const double v = ((a >> s) & 0xFF) * (1 - t) + ((b >> s) & 0xFF) * t;
        return uint32_t(std::lround(std::clamp(v, 0.0, 255.0))) << s;
    };
    return ch(16) | ch(8) | ch(0);
}

void Image::VGradient(int x0, int y0, int x1, int y1, uint32_t top, uint32_t bottom) {
    for (int y = y0; y < y1; ++y) Fill(x0, y, x1, y + 1, Mix(top, bottom, double(y - y0) / std::max(1, y1 - y0 - 1)));
}

// A 5x7 pixel font for the labels on the parts sheets (the real text comes from the game's fonts).
const std::map<char, std::array<uint8_t, 7>>& Glyphs() {
    static const std::map<char, std::array<uint8_t, 7>> g = {
        {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}}, {'C', {14, 17, 16, 16, 16, 17, 14}},
        {'D', {30, 17, 17, 17, 17, 17, 30}}, {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
        {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}}, {'I', {14, 4, 4, 4, 4, 4, 14}},
        {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}}, {'M', {17, 27, 21, 21, 17, 17, 17}},
        {'N', {17, 25, 21, 19, 17, 17, 17}}, {'O', {14, 17, 17, 17, 17, 17, 14}}, {'P', {30, 17, 17, 30, 16, 16, 16}},
        {'Q', {14, 17, 17, 17, 21, 18, 13}}, {'R', {30, 17, 17, 30, 20, 18, 17}}, {'S', {15, 16, 16, 14, 1, 1, 30}},
        {'T', {31, 4, 4, 4, 4, 4, 4}},       {'U', {17, 17, 17, 17, 17, 17, 14}}, {'V', {17, 17, 17, 17, 17, 10, 4}},
        {'W', {17, 17, 17, 21, 21, 21, 10}}, {'Y', {17, 17, 10, 4, 4, 4, 4}},     {'0', {14, 17, 19, 21, 25, 17, 14}},
        {'X', {17, 17, 10, 4, 10, 17, 17}},
        {'1', {4, 12, 4, 4, 4, 4, 14}},      {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {30, 1, 1, 14, 1, 1, 30}},
        {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},   {'6', {6, 8, 16, 30, 17, 17, 14}},
        {'7', {31, 1, 2, 4, 8, 8, 8}},       {'8', {14, 17, 17, 14, 17, 17, 14}}, {'9', {14, 17, 17, 15, 1, 2, 12}},
        {'/', {1, 1, 2, 4, 8, 16, 16}},      {'-', {0, 0, 0, 31, 0, 0, 0}},       {'?', {14, 17, 1, 2, 4, 0, 4}},
    };
    return g;
}

int TextWidth(const std::string& s, int scale) { return int(s.size()) * 6 * scale - scale; }

void Text(Image& im, int x, int y, const std::string& s, uint32_t c, int scale = 1) {
    for (char ch : s) {
        auto it = Glyphs().find(ch);
        if (it != Glyphs().end())
            for (int r = 0; r < 7; ++r)
                for (int b = 0; b < 5; ++b)
                    if (it->second[r] & (16 >> b)) im.Fill(x + b * scale, y + r * scale, x + (b + 1) * scale, y + (r + 1) * scale, c);
        x += 6 * scale;
    }
}

void TextCentred(Image& im, int x0, int y0, int x1, int y1, const std::string& s, uint32_t c, int scale = 1) {
    Text(im, x0 + (x1 - x0 - TextWidth(s, scale)) / 2, y0 + (y1 - y0 - 7 * scale) / 2, s, c, scale);
}

// Memory surfaces need no window; the presenter only lends its format.
struct Owner {
    Owner() {
        PresenterDesc desc;
        desc.width = 1;
        desc.height = 1;
        presenter.Init(&desc);
    }
    Presenter32 presenter;
};

bool EncodeCwp(Owner& owner, const Image& im, MemoryFile* out) {
    Surface* surface = owner.presenter.CreateSurface(kSurfaceKindMemory);
    if (!surface || surface->Create(im.w, im.h) != 0) return false;
    uint32_t* to = static_cast<uint32_t*>(surface->LockPixels());
    for (int y = 0; y < im.h; ++y)
        std::memcpy(to + size_t(y) * surface->GetPitch(), &im.px[size_t(y) * im.w], size_t(im.w) * 4);
    surface->UnlockPixels();
    CwpCodec codec;
    MemoryFile png;
    const EngineError e = codec.SavePngStream(&png, surface);
    owner.presenter.ReleaseSurface(surface);
    if (e) return false;
    uint8_t* cwp = nullptr;
    int64_t cwpSize = 0;
    if (CwpCodec::PngToCwp(reinterpret_cast<const uint8_t*>(png.GetBuffer()), png.GetBufferPosition(), &cwp, &cwpSize))
        return false;
    out->SetBufferSize(int32_t(cwpSize));
    const bool ok = out->GetBuffer() != nullptr;
    if (ok) std::memcpy(out->GetBuffer(), cwp, size_t(cwpSize));
    std::free(cwp);
    return ok;
}

// ---------------------------------------------------------------- the parts sheets

// Message window "p_message": frame, its blending mask, the button cells and one label mask per button.
Image MessageSheet() {
    Image im(800, 297, kBlack);
    im.VGradient(0, 0, 800, 142, 0x203060, 0x101830);
    im.Frame(4, 4, 796, 138, 0xC0D0F0, 2);
    im.Frame(8, 8, 792, 134, 0x6070A0, 1);
    // Mask: the frame edge opaque, the inside see-through enough to show the stage.
    im.Fill(0, 142, 800, 284, 0xB0B0B0);
    im.Frame(4, 146, 796, 280, kWhite, 2);
    im.Fill(0, 142, 800, 144, kBlack);  // a soft top edge
    im.Fill(0, 284, 69, 297, 0xD8E0F0);        // normal cell
    im.Fill(69, 284, 138, 297, 0xFFE070);      // lit cell
    static const char* const kLabels[8] = {"SAVE", "LOAD", "CONFIG", "SKIP", "LOG", "AUTO", "VOICE", "TITLE"};
    for (int i = 0; i < 8; ++i) {
        const int x = 138 + 69 * i;
        im.Fill(x, 284, x + 69, 297, kBlack);
        im.Frame(x + 1, 284, x + 68, 297, 0x606060);
        TextCentred(im, x, 284, x + 69, 297, kLabels[i], kWhite);
    }
    return im;
}

// Backlog sheet "p_message_log".
Image BacklogSheet() {
    Image im(408, 1280, kBlack);
    im.Fill(0, 0, 32, 480, 0x303850);
    im.Frame(0, 0, 32, 480, 0x8090B0);
    im.Fill(34, 0, 62, 480, 0xA0B0D0);   // normal thumb column
    im.Fill(66, 0, 94, 480, 0xFFE070);   // lit thumb column
    im.Ellipse(107, 11, 10, 10, 0x80C0FF);  // voice icon
    im.Fill(103, 6, 108, 16, kWhite);
    im.Ellipse(107, 33, 10, 10, 0x808080);  // its normal mask
    im.Ellipse(107, 55, 10, 10, kWhite);    // its lit mask
    for (int r = 0; r < 16; ++r) {
        const int half = r;  // arrow triangles, 32 x 16
        im.Fill(112 - half, 66 + r, 112 + half, 67 + r, 0xA0B0D0);     // up arrow
        im.Fill(112 - (15 - r), 82 + r, 112 + (15 - r), 83 + r, 0xA0B0D0);  // down arrow
        im.Fill(112 - half, 98 + r, 112 + half, 99 + r, kWhite);        // up mask
        im.Fill(112 - (15 - r), 114 + r, 112 + (15 - r), 115 + r, kWhite);  // down mask
    }
    im.Fill(226, 872, 408, 906, 0xFFE070);  // lit close button
    TextCentred(im, 226, 872, 408, 906, "CLOSE", 0x402000, 2);
    im.Fill(226, 1246, 408, 1280, kWhite);
    return im;
}

// Choice window "p_select".
Image SelectSheet() {
    Image im(586, 280, kBlack);
    im.VGradient(0, 0, 586, 56, 0x30406A, 0x182038);
    im.Frame(0, 0, 586, 56, 0xC0D0F0, 2);
    im.Fill(0, 56, 586, 112, 0xA0A0A0);
    im.Frame(0, 56, 586, 112, kWhite, 3);
    im.Fill(0, 112, 586, 168, 0x405080);   // normal overlay
    im.Fill(3, 171, 583, 224, 0xFFF0B0);   // highlight, multiplied onto the frame
    im.Fill(0, 224, 586, 280, 0x606060);   // overlay mask
    return im;
}

// Yes/no box "p_MsgBox20".
Image MsgBoxSheet() {
    Image im(572, 372, kBlack);
    im.VGradient(0, 0, 286, 120, 0x304070, 0x182848);  // dark: the boxes write white text
    im.Frame(0, 0, 286, 120, 0xC0D0F0, 3);
    im.Fill(0, 120, 286, 240, kWhite);         // frame mask
    im.Fill(286, 0, 572, 120, 0x808080);       // run-time copy of the finished box
    const struct { int y; uint32_t bg; const char* label; uint32_t ink; } buttons[] = {
        {240, 0x5070B0, "YES", kWhite}, {273, 0x5070B0, "NO", kWhite},
        {306, 0xFFD060, "YES", 0x402000}, {339, 0xFFD060, "NO", 0x402000}};
    for (const auto& b : buttons) {
        im.Fill(0, b.y, 97, b.y + 33, b.bg);
        im.Frame(0, b.y, 97, b.y + 33, 0x203050, 2);
        TextCentred(im, 0, b.y, 97, b.y + 33, b.label, b.ink, 2);
    }
    // Masks: rounded buttons (corners see-through).
    for (int y0 : {240, 273}) {
        im.Fill(97, y0, 194, y0 + 33, kWhite);
        for (int c : {0, 1}) {
            im.Set(97 + c, y0, kBlack), im.Set(193 - c, y0, kBlack);
            im.Set(97 + c, y0 + 32, kBlack), im.Set(193 - c, y0 + 32, kBlack);
        }
    }
    return im;
}

// Title sheet "p_menu": the title picture and the lit items on black (black keys out).
Image MenuSheet() {
    Image im(981, 600, kBlack);
    im.VGradient(0, 0, 800, 600, 0x1A2050, 0xD08060);
    for (int i = 0; i < 60; ++i) im.Ellipse((i * 137) % 800, (i * 71) % 300, 1, 1, 0xFFFFE0);
    im.Ellipse(160, 430, 260, 90, 0x302838);
    im.Fill(0, 480, 800, 600, 0x282030);
    Text(im, 60, 330, "TOVU", 0xFFF0D0, 12);
    Text(im, 66, 430, "A DEMO STORY", 0xE0C0A0, 3);
    static const char* const kItems[7] = {"NEW GAME", "MEMORY", "MUSIC", "LOAD", "GALLERY", "CONFIG", "QUIT"};
    static const int kX[7] = {399, 399, 399, 599, 599, 599, 499};
    static const int kY[7] = {20, 80, 140, 20, 80, 140, 200};
    for (int i = 0; i < 7; ++i) {
        // Unlit items are part of the title picture; the lit ones sit to its right.
        im.Fill(kX[i] + 4, kY[i] + 4, kX[i] + 177, kY[i] + 37, 0x202840);
        TextCentred(im, kX[i], kY[i], kX[i] + 181, kY[i] + 41, kItems[i], 0xB0B8D0, 2);
        const int ly = 41 * i;
        im.Fill(804, ly + 4, 977, ly + 37, 0x704020);
        im.Frame(804, ly + 4, 977, ly + 37, 0xFFD080, 2);
        TextCentred(im, 800, ly, 981, ly + 41, kItems[i], 0xFFFFC0, 2);
    }
    return im;
}

// Click-wait icon "anime_cursor": five frames, then their masks.
Image CursorSheet() {
    Image im(210, 23, kBlack);
    for (int k = 0; k < 5; ++k) {
        const int x = 21 * k, lift = (k < 3 ? k : 5 - k) * 2;
        for (int r = 0; r < 9; ++r) {
            im.Fill(x + 2 + r, 6 + r + lift - 4, x + 19 - r, 7 + r + lift - 4, 0xFFE070);
            im.Fill(105 + x + 2 + r, 6 + r + lift - 4, 105 + x + 19 - r, 7 + r + lift - 4, kWhite);
        }
    }
    return im;
}

// Volume indicator "p_volume": labels at the left, full and empty bars from column 112; magenta keys out.
Image VolumeSheet() {
    Image im(512, 64, kMagenta);
    Text(im, 8, 12, "VOL", kWhite, 2);
    Text(im, 8, 44, "VOL", 0xA0A0A0, 2);
    im.Fill(112, 6, 512, 26, 0x60C0FF);
    im.Fill(112, 38, 512, 58, 0x404860);
    return im;
}

// The menus' sheets: a backdrop with its caption at (0,0)-(800,600), parts below it.
Image MenuBackdrop(const std::string& caption, int w, int h, uint32_t top, uint32_t bottom) {
    Image im(std::max(w, 800), std::max(h, 600), kBlack);
    im.VGradient(0, 0, 800, 600, top, bottom);
    Text(im, 40, 24, caption, kWhite, 4);
    return im;
}

// A labelled button: plain colour with its label.
void Button(Image& im, int x0, int y0, int x1, int y1, const std::string& label, uint32_t bg, uint32_t ink) {
    im.Fill(x0, y0, x1, y1, bg);
    im.Frame(x0, y0, x1, y1, Mix(bg, kBlack, 0.4));
    TextCentred(im, x0, y0, x1, y1, label, ink, (y1 - y0) >= 24 ? 2 : 1);
}

// Page tabs 1..n at (32t, 631) with their shared mask at (192, 631).
void PageTabs(Image& im, int n) {
    for (int t = 0; t < n; ++t) Button(im, 32 * t, 631, 32 * t + 32, 663, std::to_string(t + 1), 0x405080, kWhite);
    im.Fill(192, 631, 224, 663, kWhite);
}

void BackButton(Image& im) {
    Button(im, 558, 631, 634, 667, "BACK", 0x604030, kWhite);
    im.Fill(634, 631, 710, 667, kWhite);
}

// What the page shows of its controls when none is lit: tabs 1..n at (179 + 40t, 534) and
// back at (694, 64), dimmer than their lit copies on the sheet.
void UnlitControls(Image& im, int tabs) {
    for (int t = 0; t < tabs; ++t)
        Button(im, 179 + 40 * t, 534, 211 + 40 * t, 566, std::to_string(t + 1), 0x283850, 0xA0A8C0);
    Button(im, 694, 64, 770, 100, "BACK", 0x402820, 0xC0B0A0);
}

// Save and load pages: rows, page tabs, the save/load switches, back.
Image SaveLoadSheet(bool save) {
    Image im = MenuBackdrop(save ? "SAVE" : "LOAD", 800, 692, save ? 0x203040 : 0x302040, save ? 0x405070 : 0x604070);
    // Light rows: the page writes dark captions over a lighter shadow.
    for (int r = 0; r < 10; ++r) {
        im.Fill(40, 110 + 42 * r, 760, 141 + 42 * r, 0xD8DCE8);
        im.Frame(40, 110 + 42 * r, 760, 141 + 42 * r, 0x8090B0);
    }
    PageTabs(im, 6);
    Button(im, 120, 600, 240, 626, "SAVE", 0x305060, kWhite);
    Button(im, 120, 626, 240, 652, "LOAD", 0x305060, kWhite);
    im.Fill(600, 600, 720, 652, kWhite);
    im.Fill(0, 667, 714, 692, 0xFFF0B0);  // row highlight, multiplied
    BackButton(im);
    UnlitControls(im, 6);
    return im;
}

// Configuration page: what each row sets, over its control; option labels of 148 x 25 (the
// six rows the page shows, then the same words lit), their mask, the list buttons and the mark.
Image ConfigSheet() {
    Image im = MenuBackdrop("CONFIG", 800, 925, 0x203020, 0x406040);
    // ON is the left option of every pair: unread text skipped too, every speaker voiced
    // (OFF: only the listed speakers), the listed speakers voiced (OFF: they are muted).
    static const struct { int x, y; const char* text; } kRowLabels[] = {
        {47, 143, "SCREEN"},        {47, 203, "TRANSITIONS"},          {47, 263, "SKIP UNREAD TEXT"},
        {47, 323, "SKIP AFTER A CHOICE"}, {47, 383, "TEXT SPEED"},     {47, 443, "AUTO ADVANCE SPEED"},
        {47, 503, "ALL DATA"},      {205, 503, "SETTINGS"},            {447, 143, "MUSIC VOLUME"},
        {447, 203, "VOICE VOLUME"}, {447, 263, "EFFECT VOLUME"},       {447, 323, "VOICES OF EVERY SPEAKER"},
        {447, 383, "VOICES OF LISTED SPEAKERS"}, {447, 443, "MESSAGE FONT"},
    };
    for (const auto& l : kRowLabels) Text(im, l.x, l.y - 20, l.text, 0xD0F0D0, 2);
    // Rows 600-725: display, transitions, skip, after a choice, delete/reset, the speaker
    // pairs; rows 750-875 the same words lit.
    static const char* const kLabels[6][2] = {{"WINDOW", "FULL"}, {"ON", "OFF"},       {"ON", "OFF"},
                                              {"KEEP", "STOP"},   {"DELETE", "RESET"}, {"ON", "OFF"}};
    for (int lit = 0; lit < 2; ++lit)
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 2; ++c) {
                const int y = 600 + 150 * lit + 25 * r;
                Button(im, 148 * c, y, 148 * c + 148, y + 25, kLabels[r][c], lit ? 0xFFD060 : 0x304830,
                       lit ? 0x402000 : 0xE0FFE0);
            }
    im.Fill(0, 900, 148, 925, kWhite);
    for (int k = 0; k < 4; ++k) {
        const int x = 602 + 23 * k;
        const bool up = k % 2 == 0;
        const uint32_t c = k < 2 ? 0xA0C0A0 : 0xFFE070;
        Button(im, x, 600, x + 23, 630, "", k < 2 ? 0x304830 : 0x486848, kWhite);
        for (int r = 0; r < 10; ++r) im.Fill(x + 11 - r, 610 + (up ? r : 9 - r), x + 12 + r, 611 + (up ? r : 9 - r), c);
    }
    im.Fill(602, 630, 648, 660, kWhite);
    im.Fill(694, 600, 710, 616, 0xFFE070);
    // Slider tracks (plain and lit) through their mask, and the bars that fill them.
    Button(im, 296, 600, 602, 625, "", 0x102010, kWhite);
    im.Frame(296, 600, 602, 625, 0x80A080, 2);
    Button(im, 296, 625, 602, 650, "", 0x183818, kWhite);
    im.Frame(296, 625, 602, 650, 0xE0FFE0, 2);
    im.Fill(296, 650, 602, 675, kWhite);
    for (const int y : {650, 674})
        for (const int x : {296, 601}) im.Set(x, y, kBlack);  // rounded corners
    im.VGradient(296, 870, 602, 889, 0x70B070, 0x407040);
    im.VGradient(296, 889, 602, 908, 0xD0FFD0, 0x80D080);
    // The font list: its background, the row light (multiplied) and the background's mask.
    im.Fill(296, 675, 574, 740, 0x0C200C);
    im.Frame(296, 675, 574, 740, 0x608060);
    im.Fill(299, 743, 571, 766, 0xFFF0B0);
    im.Fill(296, 805, 574, 870, kWhite);
    // Back at half strength and lit, with their mask.
    Button(im, 602, 660, 678, 696, "BACK", 0x604030, kWhite);
    Button(im, 678, 660, 754, 696, "BACK", 0xA06040, kWhite);
    im.Fill(602, 696, 678, 732, kWhite);
    return im;
}

// Gallery and recollection sheets: digits, their masks, tabs, cell highlight, back, bands;
// the recollection's scene captions (dark over a lighter shadow) go on a light panel under the grid.
Image GridSheet(const std::string& caption, int tabs, int height, bool captionPanel) {
    Image im = MenuBackdrop(caption, 800, height, 0x302030, 0x604050);
    if (captionPanel) {
        im.Fill(128, 360, 772, 430, 0xE0D8E0);
        im.Frame(128, 360, 772, 430, 0x705868);
    }
    im.Fill(0, 600, 20, 631, 0xFFF0D0);
    for (int d = 0; d < 10; ++d) {
        Text(im, 400 + 20 * d + 3, 605, std::to_string(d), kWhite, 2);
        Text(im, 200 + 20 * d + 3, 605, std::to_string(d), kWhite, 2);
        im.Frame(200 + 20 * d, 600, 220 + 20 * d, 631, 0x808080);
    }
    PageTabs(im, tabs);
    im.Fill(224, 631, 304, 691, 0xFFE0A0);
    BackButton(im);
    UnlitControls(im, tabs);
    if (height > 697) im.VGradient(0, 697, 800, height, 0x302030, 0x604050);  // the last page's band
    return im;
}

// A sheet of 80 x 60 thumbnails (cols x rows) and their lit copies below.
Image Thumbnails(int cols, int rows, const Image& first) {
    Image im(80 * cols, 120 * rows, 0x202020);
    for (int lit = 0; lit < 2; ++lit)
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) {
                const uint32_t p = first.Get(x * 10, y * 10);
                im.Set(x, y + lit * 60 * rows, lit ? Mix(p, kWhite, 0.3) : p);
            }
    return im;
}

// The music room's rows: the title of the track a row plays, or none for a row that plays nothing.
constexpr const char* kMusicRows[12] = {
    nullptr, "02  SPRING MORNING", "03  DUSK BY THE RIVER", nullptr, "05  AFTER SCHOOL", "06  A QUIET CLASSROOM",
    "07  PETALS IN THE WIND", nullptr, nullptr, "10  THE WAY HOME", nullptr, nullptr,
};

// Music room: twelve rows (the ones that play bright, the others dim dashes), their playing
// and lit highlights with the row's words, stop and back unlit and lit, the play marker.
Image MusicSheet() {
    Image im = MenuBackdrop("MUSIC", 800, 1510, 0x202840, 0x405080);
    for (int r = 0; r < 12; ++r) {
        const char* title = kMusicRows[r];
        Text(im, 70, 128 + 38 * r, title ? title : "- - - - - -", title ? 0xF0F4FF : 0x506088, 2);
        im.Fill(0, 600 + 35 * r, 720, 635 + 35 * r, 0x60A0FF);
        im.Fill(0, 1020 + 35 * r, 720, 1055 + 35 * r, 0xFFE070);
        if (title)  // white words: through the half mask they stay as bright as the row's own
            for (const int y : {611, 1031}) Text(im, 20, y + 35 * r, title, kWhite, 2);
    }
    im.Fill(0, 1440, 720, 1475, 0x707070);
    Button(im, 584, 64, 660, 100, "STOP", 0x283850, 0xA0A8C0);
    UnlitControls(im, 0);
    Button(im, 720, 600, 796, 636, "STOP", 0xFFE070, 0x402000);  // drawn keyed on white: no white in them
    Button(im, 720, 636, 796, 672, "BACK", 0xFFE070, 0x402000);
    // The marker: a play triangle through six masks that swell and shrink.
    im.VGradient(0, 1475, 35, 1510, 0xFFF0A0, 0xF0B040);
    static const int kHalfHeight[6] = {5, 7, 9, 11, 9, 7};
    for (int f = 0; f < 6; ++f) {
        const int x = 35 + 35 * f, h = kHalfHeight[f];
        for (int dy = -h; dy <= h; ++dy) im.Fill(x + 11, 1492 + dy, x + 12 + (h - std::abs(dy)) * 3 / 2, 1493 + dy, kWhite);
    }
    return im;
}

// ---------------------------------------------------------------- backgrounds and characters

Image Background(int kind) {
    Image im(800, 600);
    switch (kind) {
    case 0:  // school yard by day
        im.VGradient(0, 0, 800, 380, 0x5090E0, 0xC0E0FF);
        im.Fill(0, 380, 800, 600, 0x90A070);
        im.Fill(420, 160, 780, 400, 0xE8E0D0);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 6; ++c) im.Fill(440 + 56 * c, 180 + 70 * r, 480 + 56 * c, 230 + 70 * r, 0x6080A0);
        im.Ellipse(120, 300, 90, 110, 0x3A7030);
        im.Fill(110, 380, 130, 450, 0x604020);
        break;
    case 1:  // classroom
        im.Fill(0, 0, 800, 600, 0xE0D0B0);
        im.Fill(0, 430, 800, 600, 0xA07850);
        im.Fill(80, 80, 720, 300, 0x305030);
        im.Frame(76, 76, 724, 304, 0x8A6A40, 4);
        for (int c = 0; c < 4; ++c) im.Fill(60 + 190 * c, 460, 200 + 190 * c, 500, 0xC09060);
        break;
    case 2:  // river at dusk
        im.VGradient(0, 0, 800, 330, 0x302060, 0xF09060);
        im.Ellipse(600, 300, 60, 60, 0xFFD080);
        im.VGradient(0, 330, 800, 600, 0x604070, 0x201830);
        for (int i = 0; i < 12; ++i) im.Fill(420 + (i * 37) % 300, 360 + i * 18, 520 + (i * 37) % 300, 362 + i * 18, 0xFFC070);
        break;
    default:  // night street
        im.VGradient(0, 0, 800, 600, 0x080818, 0x202040);
        for (int i = 0; i < 80; ++i) im.Set((i * 173) % 800, (i * 97) % 320, 0xFFFFFF);
        im.Ellipse(680, 100, 40, 40, 0xF0F0D0);
        im.Fill(0, 470, 800, 600, 0x303038);
        for (int c = 0; c < 3; ++c) {
            im.Fill(120 + 260 * c, 260, 128 + 260 * c, 470, 0x505058);
            im.Ellipse(124 + 260 * c, 256, 16, 10, 0xFFF0A0);
        }
        break;
    }
    return im;
}

// An event picture: the two characters under a sky.
Image EventCg() {
    Image im = Background(2);
    im.Ellipse(330, 420, 70, 140, 0x203050);
    im.Ellipse(330, 270, 45, 50, 0xF0D0B0);
    im.Ellipse(470, 420, 70, 140, 0x502030);
    im.Ellipse(470, 270, 45, 50, 0xF0D0B0);
    return im;
}

// Where the blink and mouth frames of a character lie.
struct CharacterLayout {
    static constexpr int kPicW = 300, kPicH = 560;
    static constexpr int kEyeX = 100, kEyeY = 120, kEyeW = 100, kEyeH = 30;
    static constexpr int kMouthX = 125, kMouthY = 178, kMouthW = 50, kMouthH = 20;
    // The blink frames (three, one under the other) and the mouth frames (closed, open)
    // lie side by side in the rows under the picture: both kinds of record place their
    // frames on the screen by the rows' distance from the picture's top.
    static constexpr int kBlinkX = 0, kBlinkY = kPicH;
    static constexpr int kMouthSheetX = kEyeW, kMouthSheetY = kPicH;
    static constexpr int kSheetH = kPicH + 3 * kEyeH;
};

void DrawEyes(Image& im, int x, int y, int frame, uint32_t iris, uint32_t skin) {
    using L = CharacterLayout;
    im.Fill(x, y, x + L::kEyeW, y + L::kEyeH, skin);
    for (int e = 0; e < 2; ++e) {
        const int cx = x + 25 + 50 * e, cy = y + 15;
        if (frame == 0) {
            im.Ellipse(cx, cy, 13, 11, kWhite);
            im.Ellipse(cx, cy, 7, 9, iris);
            im.Ellipse(cx - 2, cy - 3, 2, 2, kWhite);
        } else if (frame == 1) {
            im.Ellipse(cx, cy + 2, 13, 5, kWhite);
            im.Ellipse(cx, cy + 2, 7, 4, iris);
        } else {
            im.Fill(cx - 13, cy + 3, cx + 13, cy + 6, 0x402020);
        }
    }
}

void DrawMouth(Image& im, int x, int y, bool open, uint32_t skin) {
    using L = CharacterLayout;
    im.Fill(x, y, x + L::kMouthW, y + L::kMouthH, skin);
    if (open)
        im.Ellipse(x + 25, y + 10, 10, 7, 0xA03040);
    else
        im.Fill(x + 15, y + 9, x + 35, y + 12, 0xA03040);
}

// Picture in the left half on white (white multiplies to nothing), mask in the right half;
// blink frames 0, 1, 2 and mouth frames closed, open below the picture rows.
Image Character(uint32_t hair, uint32_t dress, uint32_t iris) {
    using L = CharacterLayout;
    const uint32_t skin = 0xF8DCC4;
    Image im(2 * L::kPicW, L::kSheetH, kWhite);
    Image mask(L::kPicW, L::kPicH, kBlack);
    auto both = [&](auto draw) {
        draw(im, 0);
        draw(mask, 1);
    };
    both([&](Image& t, int m) { t.Ellipse(150, 470, 130, 200, m ? kWhite : dress); });      // body
    both([&](Image& t, int m) { t.Ellipse(150, 130, 105, 120, m ? kWhite : hair); });       // hair
    both([&](Image& t, int m) { t.Ellipse(150, 150, 80, 95, m ? kWhite : skin); });        // face
    both([&](Image& t, int m) { t.Fill(70, 40, 230, 100, m ? kWhite : hair); });           // fringe
    im.Ellipse(150, 330, 40, 20, Mix(dress, kWhite, 0.5));                                 // collar
    DrawEyes(im, L::kEyeX, L::kEyeY, 0, iris, skin);
    DrawMouth(im, L::kMouthX, L::kMouthY, false, skin);
    im.Paste(mask, 0, 0, L::kPicW, L::kPicH, L::kPicW, 0);
    im.Fill(0, L::kPicH, 2 * L::kPicW, L::kSheetH, kWhite);  // the picture ends where the frames begin
    for (int f = 0; f < 3; ++f) DrawEyes(im, L::kBlinkX, L::kBlinkY + f * L::kEyeH, f, iris, skin);
    DrawMouth(im, L::kMouthSheetX, L::kMouthSheetY, false, skin);
    DrawMouth(im, L::kMouthSheetX, L::kMouthSheetY + L::kMouthH, true, skin);
    return im;
}

// ---------------------------------------------------------------- the ending and the weather

// Coverage of text centred in a w x h box: 2 on the letters, 1 on a rim of `rim` pixels
// around them, 0 elsewhere. Masked text with a rim reads on any background.
std::vector<uint8_t> TextCoverage(int w, int h, const std::string& s, int scale, int rim) {
    Image letters(w, h, kBlack);
    TextCentred(letters, 0, 0, w, h, s, kWhite, scale);
    std::vector<uint8_t> cov(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (letters.Get(x, y)) {
                cov[size_t(y) * w + x] = 2;
                continue;
            }
            for (int dy = -rim; dy <= rim && !cov[size_t(y) * w + x]; ++dy)
                for (int dx = -rim; dx <= rim; ++dx) {
                    const int u = x + dx, v = y + dy;
                    if (u >= 0 && v >= 0 && u < w && v < h && letters.Get(u, v)) {
                        cov[size_t(y) * w + x] = 1;
                        break;
                    }
                }
        }
    return cov;
}

// Writes a coverage at (x, y): the letters through `letters` (x, y of the box -> colour), the rim in one colour.
template <typename Letters>
void Stamp(Image& im, int x, int y, int w, int h, const std::vector<uint8_t>& cov, Letters letters, uint32_t rim) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const uint8_t c = cov[size_t(j) * w + i];
            if (c) im.Set(x + i, y + j, c == 2 ? letters(i, j) : rim);
        }
}

// The staff roll's strips, by strip number: names 0-14 and 26-28, headings the others.
constexpr const char* kStaffStrips[32] = {
    "A DEMO STORY",     "TOVU DEMO TEAM",   "PIXEL WORKSHOP", "GRADIENT STUDIO",   "THE SINE WAVES",
    "THE NOISE MAKERS", "MINA",             "SORA",           "THE SCHOOL BELL",   "THE RIVER",
    "FRAME BY FRAME",   "SCRIPT AND ENGINE CREW", "HEADLESS TESTERS", "EVERY PLAYER", "WHO READ THIS FAR",
    "TOVU NO YUUGURE",  "SCENARIO",         "CHARACTERS",     "BACKGROUNDS",       "COMPOSED BY",
    "CAST",             "MOVIES",           "PROGRAM",        "DIRECTION",         "TESTING",
    "SPECIAL THANKS",   "CHERRY PETALS",    "EVENING LIGHT",  "THE LONG WAY HOME", "AND",
    "PRODUCED BY",      "PERFORMED BY",
};
constexpr int kStripH = 40;

bool IsHeading(int strip) { return strip >= 15 && !(strip >= 26 && strip <= 28); }

// "p_endstaff": strip s at (0, 40s)-(800, 40s + 40), its mask at (800, 40s); black is see-through.
Image StaffSheet() {
    Image im(1600, 32 * kStripH, kBlack);
    for (int s = 0; s < 32; ++s) {
        const bool heading = IsHeading(s);
        const auto cov = TextCoverage(800, kStripH, kStaffStrips[s], heading ? 2 : 3, 2);
        const uint32_t ink = heading ? 0xFFD890 : 0xF8F8FF;
        Stamp(im, 0, kStripH * s, 800, kStripH, cov, [&](int, int) { return ink; }, 0x101020);
        Stamp(im, 800, kStripH * s, 800, kStripH, cov, [](int, int) { return kWhite; }, 0xA0A0A0);
    }
    return im;
}

// "p_endlogo": the logo at (0,0)-(800,200), a faint mask while it rises at (800,0) and the
// full one once it stands at (1600,0).
Image EndLogo() {
    constexpr int kH = 200;
    Image im(2400, kH, kBlack);
    const auto title = TextCoverage(800, 100, "TOVU", 12, 3);
    const auto thanks = TextCoverage(800, 40, "THANK YOU FOR PLAYING", 3, 2);
    auto gold = [](int, int y) { return Mix(0xFFF0C0, 0xF09050, y / 99.0); };
    Stamp(im, 0, 10, 800, 100, title, gold, 0x281830);
    Stamp(im, 0, 140, 800, 40, thanks, [](int, int) { return 0xF8F0E0u; }, 0x281830);
    im.Fill(250, 122, 550, 125, 0xFFD890);
    const struct { int x; uint32_t letters, rim; } masks[] = {{800, 0xB0B0B0, 0x505050}, {1600, kWhite, 0xB0B0B0}};
    for (const auto& m : masks) {
        Stamp(im, m.x, 10, 800, 100, title, [&](int, int) { return m.letters; }, m.rim);
        Stamp(im, m.x, 140, 800, 40, thanks, [&](int, int) { return m.letters; }, m.rim);
        im.Fill(m.x + 250, 122, m.x + 550, 125, m.letters);
    }
    return im;
}

Image Dimmed(Image im, double by) {
    for (uint32_t& p : im.px) p = Mix(p, kBlack, by);
    return im;
}

// The ending's slideshow: the story's places, darkened under the roll, then the night.
Image EndingBackground(int k) {
    switch (k) {
    case 0: return Dimmed(Background(0), 0.55);
    case 1: return Dimmed(Background(1), 0.55);
    case 2: return Dimmed(Background(2), 0.5);
    case 3: return Dimmed(EventCg(), 0.5);
    case 4: return Dimmed(Background(3), 0.3);
    case 5: {  // the sky over the river late at night
        Image im(800, 600);
        im.VGradient(0, 0, 800, 600, 0x040410, 0x101838);
        for (int i = 0; i < 160; ++i) im.Set((i * 211 + 37) % 800, (i * 89 + 11) % 520, Mix(kWhite, 0x101838, (i % 5) * 0.15));
        im.VGradient(0, 500, 800, 600, 0x080810, 0x000000);
        return im;
    }
    case 6: {  // the next morning's first light
        Image im(800, 600);
        im.VGradient(0, 0, 800, 420, 0x101838, 0x805868);
        im.VGradient(0, 420, 800, 600, 0x181020, 0x080408);
        im.Ellipse(200, 430, 50, 14, 0x906070);
        return Dimmed(im, 0.2);
    }
    default: {  // fading out
        Image im(800, 600);
        im.VGradient(0, 0, 800, 600, 0x181828, 0x000000);
        return im;
    }
    }
}

// "ef_snow": the masks in the left column, the flakes to their right; the small flake in
// rows 0-15, the big one in rows 16-31.
Image SnowSheet() {
    Image im(32, 32, kBlack);
    im.Ellipse(8, 8, 4, 4, 0x707070);
    im.Ellipse(8, 8, 3, 3, kWhite);
    im.Ellipse(24, 8, 3, 3, 0xF0F4FF);
    for (int a = 0; a < 6; ++a)
        for (double t = 0; t <= 6.5; t += 0.25) {
            const int dx = int(std::lround(std::cos(a * M_PI / 3) * t)), dy = int(std::lround(std::sin(a * M_PI / 3) * t));
            im.Set(24 + dx, 24 + dy, 0xF0F4FF);
            im.Set(8 + dx, 24 + dy, kWhite);
        }
    im.Ellipse(24, 24, 2, 2, 0xE0E8FF);
    im.Ellipse(8, 24, 2, 2, kWhite);
    return im;
}

// Petal sheets ("p_roses" 16, "p_rosel" 24): 14 frames side by side in row 0, each turning
// and tipping the petal a step further, each mask `size` rows below its frame.
Image PetalSheet(int size) {
    Image im(14 * size, 2 * size, kBlack);
    const double c = size / 2.0 - 0.5, rx = size * 0.42, ry = size * 0.26;
    for (int f = 0; f < 14; ++f) {
        const double th = 2 * M_PI * f / 14, tilt = 0.45 + 0.55 * std::abs(std::cos(th));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const double dx = x - c, dy = y - c;
                const double u = dx * std::cos(th) + dy * std::sin(th);
                const double v = (-dx * std::sin(th) + dy * std::cos(th)) / tilt;
                const bool inside = (u / rx) * (u / rx) + (v / ry) * (v / ry) <= 1.0;
                const bool notch = (u - rx) * (u - rx) + v * v < (ry * 0.55) * (ry * 0.55);
                if (!inside || notch) continue;
                im.Set(size * f + x, y, Mix(0xFFE0EA, 0xE87898, (rx - u) / (2 * rx) * 0.8));
                im.Set(size * f + x, size + y, kWhite);
            }
    }
    return im;
}

// ---------------------------------------------------------------- sounds

struct Pcm {
    int rate = 22050;
    int channels = 1;
    std::vector<float> samples;  // interleaved, -1..1
};

double Note(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// A short looping tune: a melody over a bass line, soft-attack sine voices.
Pcm Tune(const std::vector<int>& melody, const std::vector<int>& bass, double beat) {
    Pcm p;
    p.channels = 2;
    const int perBeat = int(p.rate * beat);
    const size_t frames = melody.size() * size_t(perBeat);
    p.samples.assign(frames * 2, 0.0f);
    for (size_t n = 0; n < melody.size(); ++n) {
        for (int i = 0; i < perBeat; ++i) {
            const double t = double(i) / p.rate;
            const double env = std::min(1.0, t * 40) * std::exp(-3.0 * t / beat);
            const double mel = melody[n] > -100 ? std::sin(2 * M_PI * Note(melody[n]) * t) * env : 0.0;
            const int b = bass[(n / 2) % bass.size()];
            const double tb = double(i + int(n % 2) * perBeat) / p.rate;
            const double bas = std::sin(2 * M_PI * Note(b) * tb) * 0.6;
            const size_t k = (n * perBeat + i) * 2;
            p.samples[k] = float(0.30 * mel + 0.18 * bas);
            p.samples[k + 1] = float(0.22 * mel + 0.24 * bas);
        }
    }
    return p;
}

Pcm Effect(int kind) {
    Pcm p;
    const int n = p.rate * (kind == 0 ? 1 : 2) / 2;
    p.samples.resize(size_t(n));
    uint32_t seed = 12345;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / p.rate;
        double v;
        if (kind == 0) {  // a door: two knocks of filtered noise
            seed = seed * 1103515245 + 12345;
            const double noise = double(int32_t(seed) >> 8) / double(1 << 23);
            const double k1 = std::exp(-40 * t), k2 = t > 0.2 ? std::exp(-40 * (t - 0.2)) : 0;
            v = noise * (k1 + k2) * 0.5 + std::sin(2 * M_PI * 110 * t) * (k1 + k2) * 0.4;
        } else {  // a bell
            v = (std::sin(2 * M_PI * 880 * t) + 0.5 * std::sin(2 * M_PI * 1320 * t)) * std::exp(-3 * t) * 0.4;
        }
        p.samples[size_t(i)] = float(v);
    }
    return p;
}

// A voice stand-in: syllable-like tone bursts whose pitch follows the speaker.
Pcm TonePattern(double pitch, int syllables) {
    Pcm p;
    const int per = p.rate / 7;
    p.samples.assign(size_t(per) * syllables + p.rate / 5, 0.0f);
    for (int s = 0; s < syllables; ++s) {
        const double f = pitch * (1.0 + 0.12 * std::sin(s * 1.7));
        for (int i = 0; i < per * 4 / 5; ++i) {
            const double t = double(i) / p.rate;
            const double env = std::sin(M_PI * i / (per * 4 / 5));
            const double v = (std::sin(2 * M_PI * f * t) + 0.3 * std::sin(4 * M_PI * f * t)) * env * 0.35;
            p.samples[size_t(s) * per + i] = float(v);
        }
    }
    return p;
}

bool ReadFile(const fs::path& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Reads a 16-bit PCM WAV (as espeak-ng writes it).
bool ReadWav(const fs::path& path, Pcm* p) {
    std::vector<uint8_t> b;
    if (!ReadFile(path, &b) || b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4))
        return false;
    auto u16 = [&](size_t o) { return uint32_t(b[o] | b[o + 1] << 8); };
    auto u32 = [&](size_t o) { return u16(o) | u16(o + 2) << 16; };
    size_t pos = 12;
    int bits = 0;
    while (pos + 8 <= b.size()) {
        const uint32_t size = u32(pos + 4);
        if (!std::memcmp(&b[pos], "fmt ", 4) && pos + 24 <= b.size()) {
            p->channels = int(u16(pos + 10));
            p->rate = int(u32(pos + 12));
            bits = int(u16(pos + 22));
        } else if (!std::memcmp(&b[pos], "data", 4)) {
            if (bits != 16 || p->channels < 1) return false;
            const size_t n = std::min<size_t>(size, b.size() - pos - 8) / 2;
            p->samples.resize(n);
            for (size_t i = 0; i < n; ++i) p->samples[i] = float(int16_t(u16(pos + 8 + 2 * i))) / 32768.0f;
            return n > 0;
        }
        pos += 8 + size + (size & 1);
    }
    return false;
}

std::vector<uint8_t> EncodeWav(const Pcm& p) {
    const uint32_t data = uint32_t(p.samples.size() * 2);
    std::vector<uint8_t> out;
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put(36 + data, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4), put(1, 2), put(uint32_t(p.channels), 2), put(uint32_t(p.rate), 4);
    put(uint32_t(p.rate * p.channels * 2), 4), put(uint32_t(p.channels * 2), 2), put(16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(data, 4);
    for (float s : p.samples) put(uint32_t(uint16_t(int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767)))), 2);
    return out;
}

// Ogg Vorbis at a low quality: small files, fast to make.
bool EncodeVorbis(const Pcm& p, std::vector<uint8_t>* out) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, p.channels, p.rate, 0.1f) != 0) {
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);  // a fixed serial keeps the files the same from build to build
    ogg_page og;
    ogg_packet op, h1, h2;
    auto flushPage = [&](ogg_page& page) {
        out->insert(out->end(), page.header, page.header + page.header_len);
        out->insert(out->end(), page.body, page.body + page.body_len);
    };
    vorbis_analysis_headerout(&vd, &vc, &op, &h1, &h2);
    ogg_stream_packetin(&os, &op);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    while (ogg_stream_flush(&os, &og)) flushPage(og);
    const size_t frames = p.samples.size() / size_t(p.channels);
    size_t done = 0;
    bool eos = false;
    while (!eos) {
        const size_t n = std::min<size_t>(4096, frames - done);
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, int(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < p.channels; ++c) buf[c][i] = p.samples[(done + i) * size_t(p.channels) + size_t(c)];
            vorbis_analysis_wrote(&vd, int(n));
            done += n;
        } else {
            vorbis_analysis_wrote(&vd, 0);
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    flushPage(og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return true;
}

bool WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

void ToMemory(const std::vector<uint8_t>& bytes, MemoryFile* file) {
    file->SetBufferSize(int32_t(bytes.size()));
    if (file->GetBuffer()) std::memcpy(file->GetBuffer(), bytes.data(), bytes.size());
}

// ---------------------------------------------------------------- the game folder

// The voiced lines: voice name, speaker pitch, the words espeak-ng reads.
struct VoiceLine {
    const char* name;
    double pitch;
    const char* words;
};
const VoiceLine kVoices[] = {
    {"wmin0001", 330, "おはよう、そら。"},
    {"wmin0002", 330, "きょうは、かわに、いこうよ。"},
    {"wsor0001", 200, "うん、いいね。"},
    {"wmin0003", 330, "ほら、ゆうひが、きれい。"},
    {"wsor0002", 200, "また、あした。"},
    {"wmin0004", 330, "ありがとう。"},
};

bool MakeVoice(const VoiceLine& v, const fs::path& tmp, const std::string& espeak, Pcm* pcm) {
    if (!espeak.empty()) {
        // The words are our own constants; the program and paths come from the build.
        const fs::path wav = tmp / (std::string(v.name) + ".wav");
        const std::string cmd = "'" + espeak + "' -v ja -p " + (v.pitch > 250 ? "70" : "35") + " -w '" + wav.string() +
                                "' '" + v.words + "' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) == 0 && ReadWav(wav, pcm)) return true;
    }
    *pcm = TonePattern(v.pitch, 6 + int(std::strlen(v.words)) / 6);
    return true;
}

int MakeGame(const fs::path& out, const std::string& espeak) {
    std::error_code ec;
    for (const char* d : {"cg", "voice", "bgm", "movie", "tmp"}) fs::create_directories(out / d, ec);
    Owner owner;

    // Pictures.
    std::vector<std::pair<std::string, Image>> images;
    images.emplace_back("p_message", MessageSheet());
    images.emplace_back("p_message_log", BacklogSheet());
    images.emplace_back("p_select", SelectSheet());
    images.emplace_back("p_MsgBox20", MsgBoxSheet());
    images.emplace_back("p_menu", MenuSheet());
    images.emplace_back("anime_cursor", CursorSheet());
    images.emplace_back("p_volume", VolumeSheet());
    images.emplace_back("p_save", SaveLoadSheet(true));
    images.emplace_back("p_load", SaveLoadSheet(false));
    images.emplace_back("p_config", ConfigSheet());
    images.emplace_back("p_cg", GridSheet("GALLERY", 6, 1087, false));
    images.emplace_back("p_memory", GridSheet("MEMORY", 3, 849, true));
    images.emplace_back("p_music", MusicSheet());
    images.emplace_back("p_cgtn01", Thumbnails(6, 5, EventCg()));
    images.emplace_back("p_metn01", Thumbnails(6, 3, EventCg()));
    images.emplace_back("bg_yard", Background(0));
    images.emplace_back("bg_class", Background(1));
    images.emplace_back("bg_river", Background(2));
    images.emplace_back("bg_night", Background(3));
    images.emplace_back("ev_sunset", EventCg());
    images.emplace_back("ch_mina", Character(0x6A3A20, 0x3050A0, 0x405030));
    images.emplace_back("ch_sora", Character(0x202028, 0x803040, 0x304060));
    images.emplace_back("p_endstaff", StaffSheet());
    images.emplace_back("p_endlogo", EndLogo());
    {
        // The ending's slideshow names, in the order it shows them.
        static const char* const kEndingBackgrounds[8] = {"BG010", "BG020", "BG030", "BG031",
                                                          "BG040", "BG050", "BG060", "BG080"};
        for (int k = 0; k < 8; ++k) images.emplace_back(kEndingBackgrounds[k], EndingBackground(k));
        images.emplace_back("black", Image(800, 600, kBlack));
    }
    images.emplace_back("ef_snow", SnowSheet());
    images.emplace_back("p_roses", PetalSheet(16));
    images.emplace_back("p_rosel", PetalSheet(24));

    PackArchive gra;
    if (gra.BeginBuild(int32_t(images.size()))) return Fail("cannot start the image archive");
    for (auto& [name, im] : images) {
        MemoryFile cwp;
        if (!EncodeCwp(owner, im, &cwp)) return Fail(name + ": cannot encode");
        if (gra.AddMemory((name + ".cwp").c_str(), &cwp)) return Fail(name + ": cannot add");
    }

    // Voices and effects go into the wave archive, music into bgm/.
    PackArchive wave;
    const size_t waveCount = std::size(kVoices) + 2;
    if (wave.BeginBuild(int32_t(waveCount))) return Fail("cannot start the wave archive");
    auto addWave = [&](const std::string& name, const Pcm& pcm) {
        std::vector<uint8_t> ogg;
        MemoryFile file;
        if (!EncodeVorbis(pcm, &ogg)) return false;
        ToMemory(ogg, &file);
        return wave.AddMemory((name + ".eog").c_str(), &file) == 0;
    };
    for (const VoiceLine& v : kVoices) {
        Pcm pcm;
        if (!MakeVoice(v, out / "tmp", espeak, &pcm) || !addWave(v.name, pcm)) return Fail(std::string(v.name) + ": voice");
    }
    if (!addWave("se_door", Effect(0)) || !addWave("se_bell", Effect(1))) return Fail("cannot add the effects");

    // Music: track 1 the title, 2 the day, 3 the dusk (Ogg); track 4 the last scene (WAV), 8 the
    // staff roll; 5, 6, 7 and 10 are heard in the music room only (its rows play 2, 3, 5, 6, 7, 10).
    std::vector<uint8_t> ogg;
    const std::pair<int, Pcm> tracks[] = {
        {1, Tune({0, 4, 7, 12, 11, 7, 4, 2, 0, 4, 7, 9, 7, 4, 2, -100}, {-24, -20, -17, -19}, 0.3)},
        {2, Tune({7, 9, 11, 12, 11, 9, 7, 4, 5, 7, 9, 7, 5, 4, 2, -100}, {-17, -15, -20, -22}, 0.22)},
        {3, Tune({-3, 0, 4, 2, 0, -1, -3, -5, -3, 0, 2, 4, 0, -1, -3, -100}, {-27, -29, -31, -27}, 0.4)},
        {5, Tune({2, 4, 5, 9, 7, 5, 4, 0, 2, 4, 5, 7, 9, 7, 5, -100}, {-22, -19, -24, -17}, 0.26)},
        {6, Tune({0, -1, 0, 4, 2, 0, -3, -100, -5, -3, 0, 2, 0, -1, 0, -100}, {-24, -27, -29, -26}, 0.45)},
        {7, Tune({12, 14, 16, 19, 16, 14, 12, 9, 11, 12, 14, 12, 11, 9, 7, -100}, {-12, -15, -17, -10}, 0.18)},
        {10, Tune({4, 2, 0, -1, 0, 2, 4, 7, 5, 4, 2, 0, -1, -3, 0, -100}, {-20, -22, -24, -20}, 0.35)},
    };
    for (const auto& [number, pcm] : tracks) {
        ogg.clear();
        char name[8];
        std::snprintf(name, sizeof name, "%02d.eog", number);
        if (!EncodeVorbis(pcm, &ogg) || !WriteFile(out / "bgm" / name, ogg)) return Fail(std::string(name) + ": music");
    }
    if (!WriteFile(out / "bgm" / "04.wav", EncodeWav(Tune({12, 7, 4, 0, 2, 4, 0, -100}, {-24, -19}, 0.35))))
        return Fail("04.wav: music");
    {
        // Track 8: the staff roll's music, played once, about as long as the roll (174 s).
        static const int kPhrase[16] = {0, 4, 7, 9, 7, 4, 2, 4, 0, -3, 0, 2, 4, 2, 0, -100};
        static const int kShift[17] = {0, 0, 5, 0, 7, 5, 0, 0, -5, 0, 5, 7, 12, 7, 5, 0, 0};
        std::vector<int> melody;
        for (int shift : kShift)
            for (int n : kPhrase) melody.push_back(n > -100 ? n + shift : n);
        melody.insert(melody.end(), {0, -100, -100, -100});
        ogg.clear();
        if (!EncodeVorbis(Tune(melody, {-24, -20, -17, -19, -22, -20, -24, -29}, 0.62), &ogg) ||
            !WriteFile(out / "bgm" / "08.eog", ogg))
            return Fail("08.eog: music");
    }

    // Movies: the maker's logo before the title and a short interlude in the story.
    platform::ffmpeg::MovieFixture logo;
    logo.width = 320, logo.height = 240, logo.frames = 50, logo.left = 0x102040, logo.right = 0xF0C060, logo.toneHz = 523;
    logo.toneLevel = 0.2;
    if (!platform::ffmpeg::WriteMovieFixture((out / "movie" / "logo.mpg").string(), logo)) return Fail("logo.mpg");
    platform::ffmpeg::MovieFixture inter = logo;
    inter.frames = 38, inter.left = 0xF09060, inter.right = 0x302060, inter.toneHz = 330;
    if (!platform::ffmpeg::WriteMovieFixture((out / "movie" / "dusk.mpg").string(), inter)) return Fail("dusk.mpg");

    // The archives are written through the game's own paths, relative to the game folder.
    const fs::path before = fs::current_path();
    fs::current_path(out);
    const EngineError eg = gra.WriteArchive("cg\\tovu_gra.pck");
    const EngineError ew = wave.WriteArchive("voice\\tovu_wave.pck");
    fs::current_path(before);
    fs::remove_all(out / "tmp", ec);
    if (eg) return Fail("cannot write tovu_gra.pck (code " + std::to_string(eg) + ")");
    if (ew) return Fail("cannot write tovu_wave.pck (code " + std::to_string(ew) + ")");
    return 0;
}

// UTF-8 to Shift-JIS with CR LF line ends; text without a Shift-JIS form is an error.
int ConvertSource(const char* in, const char* outPath) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(in, &bytes)) return Fail(std::string(in) + ": cannot read");
    std::string utf8(bytes.begin(), bytes.end());
    std::string lf;
    for (char c : utf8)
        if (c != '\r') lf += c;
    const std::string sjis = platform::Utf8ToSjis(lf);
    if (platform::SjisToUtf8(sjis) != lf) return Fail(std::string(in) + ": text without a Shift-JIS form");
    std::string crlf;
    for (char c : sjis) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    out << crlf;
    return out ? 0 : Fail(std::string(outPath) + ": cannot write");
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "game") == 0) return MakeGame(argv[2], argc == 4 ? argv[3] : "");
    if (argc == 4 && std::strcmp(argv[1], "sjis") == 0) return ConvertSource(argv[2], argv[3]);
    std::fprintf(stderr, "usage: demo_assets game OUT_DIR [ESPEAK]\n       demo_assets sjis IN.txt OUT.txt\n");
    return 2;
}
