/*
 * Exercises reading, writing and converting BMP pictures, and the dithering applied when 24-bit
 * pixels go to a 16-bit format. Byte vectors are turned into memory files, decoded by a BmpCodec,
 * and compared either as a surface from one of the Presenters or as a plain array from
 * DecodeToPixels. The dithering tests work out their own expectation: a rounded-down level, a
 * remainder, and a threshold matrix that says where this remainder lifts the level by one. Files
 * hold the bottom row first while surfaces and arrays start at the top, so expected values are
 * flipped against the input.
 */
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ImageCodecTestSupport.h"
#include "SurfaceTestSupport.h"
#include "engine/BmpCodec.h"
#include "engine/CwpCodec.h"
#include "engine/Surface.h"

namespace {

// Presenters without a window still have their format, which selects the conversion;
// memory surfaces need no window.
struct Presenters {
    // The 8 by 8 size does not limit the surfaces: a later test loads rows 803 pixels wide through
    // p32.
    Presenters() {
        PresenterDesc desc;
        desc.width = 8;
        desc.height = 8;
        p16.Init(&desc);
        p32.Init(&desc);
    }
    Presenter16 p16;
    Presenter32 p32;
};

// The pitch counts pixels, not bytes, because it indexes a typed pointer, and rows are copied one
// by one so that a pitch wider than the picture does no harm. A surface without pixels locks to
// null and yields an empty vector, which then fails the comparison instead of crashing.
std::vector<uint32_t> Pixels32(Surface* s) {
    std::vector<uint32_t> out;
    const uint32_t* p = static_cast<const uint32_t*>(s->LockPixels());
    for (int32_t y = 0; p && y < s->GetHeight(); ++y)
        for (int32_t x = 0; x < s->GetWidth(); ++x) out.push_back(p[y * s->GetPitch() + x]);
    s->UnlockPixels();
    return out;
}

std::vector<uint16_t> Pixels16(Surface* s) {
    std::vector<uint16_t> out;
    const uint16_t* p = static_cast<const uint16_t*>(s->LockPixels());
    for (int32_t y = 0; p && y < s->GetHeight(); ++y)
        for (int32_t x = 0; x < s->GetWidth(); ++x) out.push_back(p[y * s->GetPitch() + x]);
    s->UnlockPixels();
    return out;
}

TEST(BmpCodecTest, Reads24BitRowsBottomUpWithoutPadding) {
    Presenters ps;
    // Width 3: rows of 9 bytes, not 12. File order: bottom row first.
    const std::vector<uint8_t> rows = {
        0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, // bottom row (y = 1)
        0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, // top row (y = 0)
    };
    // The two headers end at 14 + 40 = 54. With 60 there is a gap of 6 bytes, so the reader has to
    // take the start of the pixels from the header field.
    for (uint32_t offBits : {54u, 60u}) {
        MemoryFile file;
        FillFile(file, MakeBmp(24, 3, 2, rows, offBits));
        BmpCodec codec;
        Surface* s = ps.p32.CreateSurface(0);
        ASSERT_EQ(codec.LoadStream(s, &file), 0) << offBits;
        // File pixels run blue, green, red: 0x11 0x12 0x13 becomes 0x131211, and the row stored
        // last comes out first.
        EXPECT_EQ(Pixels32(s), (std::vector<uint32_t>{0x131211, 0x161514, 0x191817, 0x030201, 0x060504, 0x090807}));
    }
}

TEST(BmpCodecTest, Reads16BitIntoEveryFormat) {
    Presenters ps;
    // Width 1 (2-byte rows), three rows, bottom first: 0x0421, 0x7FFF, 0x8000 | 0x001F.
    const std::vector<uint8_t> rows = {0x21, 0x04, 0xFF, 0x7F, 0x1F, 0x80};
    MemoryFile file;
    FillFile(file, MakeBmp(16, 1, 3, rows));
    BmpCodec codec;
    Surface* s32 = ps.p32.CreateSurface(0);
    ASSERT_EQ(codec.LoadStream(s32, &file), 0);
    // Bit 15 is ignored; channels widen as 8v + v/4.
    EXPECT_EQ(Pixels32(s32), (std::vector<uint32_t>{0x0000FF, 0xFFFFFF, 0x080808}));
    Surface* s16 = ps.p16.CreateSurface(0);
    ASSERT_EQ(codec.LoadStream(s16, &file), 0);
    // An RGB555 surface receives the file's words as they are, so here bit 15 survives: 0x801F,
    // not 0x001F.
    EXPECT_EQ(Pixels16(s16), (std::vector<uint16_t>{0x801F, 0x7FFF, 0x0421}));

    uint16_t px565[3] = {};
    ASSERT_EQ(codec.DecodeToPixels(px565, kPixelFormatRgb565, 1, 3, &file), 0);
    // Green g becomes 2g + g/16: 1 -> 2, 31 -> 63.
    EXPECT_EQ(px565[0], 0x001F);
    EXPECT_EQ(px565[1], 0xFFFF);
    EXPECT_EQ(px565[2], uint16_t(1 << 11 | 2 << 5 | 1));
    // Format numbers outside the known ones give 2, while the 8-bit format is known but cannot be
    // produced and gives 31, the same code as an 8-bit file.
    EXPECT_EQ(codec.DecodeToPixels(px565, 0, 1, 3, &file), 2);
    EXPECT_EQ(codec.DecodeToPixels(px565, 7, 1, 3, &file), 2);
    EXPECT_EQ(codec.DecodeToPixels(px565, kPixelFormat8, 1, 3, &file), 31);
}

TEST(BmpCodecTest, DamagedFilesFailAndLeaveTheSurfaceEmpty) {
    Presenters ps;
    // 18 bytes are exactly two unpadded rows of three 24-bit pixels, so dropping a single byte
    // already makes the data too short.
    const std::vector<uint8_t> row3x2(18, 0x40);
    // Ten bytes carry the right first letters but end before the pixel offset field, which starts
    // at byte 10.
    std::vector<uint8_t> shortHeader = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> truncated = MakeBmp(24, 3, 2, row3x2);
    truncated.pop_back();
    std::vector<uint8_t> offPastEnd = MakeBmp(24, 3, 2, row3x2);
    // Byte 10 holds the start of the pixels, 18 the width and 22 the height. Read as a signed
    // value, 0xFFFFFFF0 would be -16 and slip under a check for offsets that are too large.
    PutLe(offPastEnd, 10, 0xFFFFFFF0u, 4);
    std::vector<uint8_t> notBm = MakeBmp(24, 3, 2, row3x2);
    notBm[1] = 'X';
    std::vector<uint8_t> huge = MakeBmp(24, 3, 2, row3x2);
    // 2^30 * 2^30 * 3 bytes still fits a signed 64-bit number, but its low 32 bits are all zero,
    // so a 32-bit product would look like an empty picture.
    PutLe(huge, 18, 0x40000000, 4);
    PutLe(huge, 22, 0x40000000, 4);
    std::vector<uint8_t> overflowing = MakeBmp(24, 3, 2, row3x2);
    // (2^31 - 1) squared times 3 is about 1.38e19, above the signed 64-bit limit of about 9.22e18.
    // The size has to be refused without trusting that product.
    PutLe(overflowing, 18, 0x7FFFFFFF, 4);
    PutLe(overflowing, 22, 0x7FFFFFFF, 4);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        // In the cases below, 30 means an unusable header, 31 a bit depth that is not read, and 4
        // fewer pixel bytes than the header calls for.
        EngineError code;
    } cases[] = {
        {"empty", {}, 30},
        {"not BM", notBm, 30},
        {"short header", shortHeader, 30},
        {"8 bits", MakeBmp(8, 3, 2, row3x2), 31},
        {"32 bits", MakeBmp(32, 3, 2, row3x2), 31},
        {"width 0", MakeBmp(24, 0, 2, row3x2), 30},
        {"height -2 (top-down)", MakeBmp(24, 3, -2, row3x2), 30},
        {"rows cut short", truncated, 4},
        {"offset past the end", offPastEnd, 4},
        {"size beyond the data", huge, 4},
        {"size whose byte count overflows", overflowing, 4},
    };
    BmpCodec codec;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFile file;
        FillFile(file, c.bytes);
        Surface* s = ps.p32.CreateSurface(0);
        // The surface gets pixels first, so the null lock below shows that the failed load dropped
        // them and not that there were none to begin with.
        ASSERT_EQ(s->Create(2, 2), 0);
        EXPECT_EQ(codec.LoadStream(s, &file), c.code);
        EXPECT_EQ(s->LockPixels(), nullptr);
        uint32_t pixels[6];
        EXPECT_EQ(codec.DecodeToPixels(pixels, kPixelFormatXrgb8888, 3, 2, &file), c.code);
    }
    Surface* orphan = ps.p32.CreateSurface(0);
    // The missing stream alone gives 3, and a missing surface on top of it does not change the
    // code.
    EXPECT_EQ(codec.LoadStream(orphan, nullptr), 3);
    EXPECT_EQ(codec.LoadStream(nullptr, nullptr), 3);
}

TEST(BmpCodecTest, Writes24BitFilesBottomUp) {
    Presenters ps;
    Surface* s = ps.p32.CreateSurface(0);
    ASSERT_EQ(s->Create(2, 2), 0);
    uint32_t* px = static_cast<uint32_t*>(s->LockPixels());
    px[0] = 0xFF112233; // top byte dropped
    px[1] = 0x00445566;
    // Using px[2] as the start of the second row relies on this surface having a pitch of 2.
    px[2] = 0x00778899;
    px[3] = 0x00AABBCC;
    s->UnlockPixels();
    BmpCodec codec;
    MemoryFile file;
    ASSERT_EQ(codec.SaveStream(&file, s), 0);
    // 54 header bytes plus two rows of 2 * 3 bytes make 66.
    EXPECT_EQ(file.GetBufferSize(), 66);
    EXPECT_EQ(file.GetBufferPosition(), 66);
    const std::vector<uint8_t> b = FileBytes(file, 66);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    // The whole file size, not the quarter of it older writers stored.
    EXPECT_EQ(GetLe(b, 2, 4), 66u);
    EXPECT_EQ(GetLe(b, 10, 4), 54u);
    EXPECT_EQ(GetLe(b, 14, 4), 40u);
    EXPECT_EQ(GetLe(b, 18, 4), 2u);
    // A positive height is what tells readers that the bottom row comes first; the reader tested
    // above refuses a negative one.
    EXPECT_EQ(GetLe(b, 22, 4), 2u);
    EXPECT_EQ(GetLe(b, 26, 2), 1u);
    EXPECT_EQ(GetLe(b, 28, 2), 24u);
    EXPECT_EQ(GetLe(b, 30, 4), 0u);
    EXPECT_EQ(GetLe(b, 34, 4), 0u);
    // These two fields are the horizontal and vertical resolution in pixels per metre.
    EXPECT_EQ(GetLe(b, 38, 4), 2834u);
    EXPECT_EQ(GetLe(b, 42, 4), 2834u);
    EXPECT_EQ(GetLe(b, 46, 4), 0u);
    // Rows of exactly 6 bytes, bottom row first.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 54, b.end()),
              (std::vector<uint8_t>{0x99, 0x88, 0x77, 0xCC, 0xBB, 0xAA, 0x33, 0x22, 0x11, 0x66, 0x55, 0x44}));

    // What was written reads back.
    Surface* back = ps.p32.CreateSurface(0);
    ASSERT_EQ(codec.LoadStream(back, &file), 0);
    EXPECT_EQ(Pixels32(back), (std::vector<uint32_t>{0x112233, 0x445566, 0x778899, 0xAABBCC}));

    Surface* never = ps.p32.CreateSurface(0);
    // A surface that was never given a size has nothing to write and gives 25.
    EXPECT_EQ(codec.SaveStream(&file, never), 25);
}

TEST(BmpCodecTest, Writes16BitSurfacesWithEvenlyWidenedChannels) {
    Presenters ps;
    Surface* s = ps.p16.CreateSurface(0);
    ASSERT_EQ(s->Create(3, 1), 0);
    uint16_t* px = static_cast<uint16_t*>(s->LockPixels());
    px[0] = 0x7FFF;
    px[1] = 0x0421;
    // Red 16, green 8 and blue 1 widen to 128 + 4 = 132, 64 + 2 = 66 and 8 + 0 = 8, and land in
    // the file as 8, 66, 132.
    px[2] = uint16_t(16 << 10 | 8 << 5 | 1);
    s->UnlockPixels();
    BmpCodec codec;
    MemoryFile file;
    ASSERT_EQ(codec.SaveStream(&file, s), 0);
    const std::vector<uint8_t> b = FileBytes(file, 54 + 9);
    // Every channel widens as 8v + v/4, green included: white stays white.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 54, b.end()),
              (std::vector<uint8_t>{255, 255, 255, 8, 8, 8, 8, 66, 132}));
}

TEST(BmpCodecTest, SaveFileAppendsAnExtensionOnlyWithoutAnyDot) {
    Presenters ps;
    Surface* s = ps.p32.CreateSurface(0);
    ASSERT_EQ(s->Create(1, 1), 0);
    const std::filesystem::path dir = std::filesystem::path(VELM_BINARY_DIR) / "bmp_save_test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "sub.d");
    const std::filesystem::path old = std::filesystem::current_path();
    // The names must be relative, because a dot anywhere in the build folder's path would also
    // suppress the extension. Until the old directory is restored the checks are EXPECT, since a
    // failing ASSERT would return and leave the process in the test folder. Restoring also has to
    // come before remove_all, as some systems refuse to delete the current directory.
    std::filesystem::current_path(dir);
    BmpCodec codec;
    EXPECT_EQ(codec.SaveFile(s, "plain"), 0);
    // A dot anywhere, a folder's included, means no extension is added.
    EXPECT_EQ(codec.SaveFile(s, "sub.d/name"), 0);
    EXPECT_EQ(codec.SaveFile(s, "pic.x"), 0);
    std::filesystem::current_path(old);
    // One pixel takes 3 bytes after the 54 of the headers; a padded row would make it 58.
    EXPECT_EQ(std::filesystem::file_size(dir / "plain.bmp"), 57u);
    EXPECT_TRUE(std::filesystem::exists(dir / "sub.d" / "name"));
    EXPECT_TRUE(std::filesystem::exists(dir / "pic.x"));
    int32_t w = 0, h = 0;
    EXPECT_EQ(codec.ReadSizeFromFile(&w, &h, (dir / "plain.bmp").string().c_str()), 0);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    std::filesystem::remove_all(dir);
}

// Rows wide enough for the four-pixel steps, their tails, and a last row that ends where
// the file does (a step may not read past it).
TEST(BmpCodecTest, Reads24BitRowsOfEveryWidthInto32Bit) {
    Presenters ps;
    uint32_t seed = 5;
    // 4 is one whole group, 5 to 7 leave tails of one to three pixels, 17 is four groups and one,
    // and 803 is 200 groups and three.
    for (int32_t w : {4, 5, 6, 7, 17, 803}) {
        const int32_t h = 3;
        std::vector<uint8_t> rows(size_t(w) * h * 3);
        // The fixed start value makes each run use the same bytes. The top byte is taken because
        // the low bits of such a generator repeat after short periods.
        for (uint8_t& b : rows) b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
        MemoryFile file;
        FillFile(file, MakeBmp(24, w, h, rows));
        BmpCodec codec;
        Surface* s = ps.p32.CreateSurface(0);
        ASSERT_EQ(codec.LoadStream(s, &file), 0) << w;
        std::vector<uint32_t> want;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                // Output row y is file row h - 1 - y, and rows follow each other without padding,
                // so w * 3 bytes is the full step.
                const uint8_t* p = &rows[(size_t(h - 1 - y) * w + x) * 3];
                want.push_back(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
            }
        EXPECT_EQ(Pixels32(s), want) << w;
        ps.p32.ReleaseSurface(s);
    }
}


// --- Ordered dithering ----------------------------------------------------------------

// e for which each position is raised (9: never), as a 4x4 matrix of (y mod 4, x mod 4).
const int kMatrix5[4][4] = {{2, 9, 3, 9}, {6, 4, 7, 5}, {3, 9, 2, 9}, {7, 5, 6, 4}};

// Gives what is left after rounding v down to a 5-bit level, in eighths of a level, so 0 to 7. For
// v = 254 the level is 30 and the remainder 247 - 240 = 7. The 6-bit version below counts
// quarters, 0 to 3.
int Remainder5(int v) { return 248 * v / 255 - 8 * (31 * v / 255); }
int Remainder6(int v) { return 252 * v / 255 - 4 * (63 * v / 255); }

// A uniform 4x4 24-bit BMP of grey v into format 2 or 3.
std::vector<uint16_t> DitherUniform(int v, int32_t format) {
    // 4 by 4 pixels show each matrix position exactly once, and with a single grey the bottom-up
    // order of the file makes no difference.
    MemoryFile file;
    FillFile(file, MakeBmp(24, 4, 4, std::vector<uint8_t>(48, uint8_t(v))));
    BmpCodec codec;
    std::vector<uint16_t> out(16);
    // This has to be EXPECT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(codec.DecodeToPixels(out.data(), format, 4, 4, &file), 0);
    return out;
}

TEST(DitherTest, FiveBitChannelsFollowTheMatrix) {
    for (int e = 0; e <= 7; ++e) {
        // Finds the smallest grey with remainder e. For e = 3 that is v = 4: 248 * 4 / 255 is 3
        // and the level is 0, so just the four positions with entries 2 and 3 are raised to 1.
        int v = 0;
        while (v < 256 && Remainder5(v) != e) ++v;
        ASSERT_LT(v, 256) << e;
        SCOPED_TRACE(testing::Message() << "e=" << e << " v=" << v);
        const int q = 31 * v / 255;
        const std::vector<uint16_t> px = DitherUniform(v, kPixelFormatRgb555);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                // Raising cannot overflow the five bits: level 31 is reached only at v = 255,
                // where the remainder is 0.
                const int want = q + (e >= kMatrix5[y][x] ? 1 : 0);
                EXPECT_EQ(px[y * 4 + x], uint16_t(want << 10 | want << 5 | want)) << x << "," << y;
            }
    }
}

TEST(DitherTest, EdgeValues) {
    int raised = 0;
    for (uint16_t p : DitherUniform(254, kPixelFormatRgb555)) raised += (p & 31) == 31;
    // 254 has level 30 and remainder 7, so the twelve entries of 7 or less lift it to 31 and the
    // four entries of 9 leave it at 30.
    EXPECT_EQ(raised, 12);
    for (uint16_t p : DitherUniform(255, kPixelFormatRgb555)) EXPECT_EQ(p, 0x7FFF);
    for (uint16_t p : DitherUniform(255, kPixelFormatRgb565)) EXPECT_EQ(p, 0xFFFF);
    for (uint16_t p : DitherUniform(0, kPixelFormatRgb565)) EXPECT_EQ(p, 0);
}

TEST(DitherTest, SixBitGreen) {
    for (int e = 0; e <= 3; ++e) {
        int v = 0;
        while (v < 256 && Remainder6(v) != e) ++v;
        ASSERT_LT(v, 256);
        // For e = 2 the search stops at v = 3, where 252 * 3 / 255 is 2 and the level is 0. Only
        // green is compared below, because red and blue still follow the 5-bit matrix in this
        // format.
        const int q = 63 * v / 255;
        const std::vector<uint16_t> px = DitherUniform(v, kPixelFormatRgb565);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                // e = 2 raises (even, even); e = 3 also (odd, odd).
                const bool raise = (e >= 2 && x % 2 == 0 && y % 2 == 0) || (e >= 3 && x % 2 == 1 && y % 2 == 1);
                EXPECT_EQ((px[y * 4 + x] >> 5) & 63, q + (raise ? 1 : 0)) << "e=" << e << " " << x << "," << y;
            }
    }
}

TEST(DitherTest, ChannelsComeFromTheirBytes) {
    // One pixel: blue 255, green 0, red 8 * 255 / 248 rounded to a level with e = 0.
    MemoryFile file;
    FillFile(file, MakeBmp(24, 1, 1, {255, 0, 66}));
    BmpCodec codec;
    uint16_t p555 = 0, p565 = 0;
    ASSERT_EQ(codec.DecodeToPixels(&p555, kPixelFormatRgb555, 1, 1, &file), 0);
    ASSERT_EQ(codec.DecodeToPixels(&p565, kPixelFormatRgb565, 1, 1, &file), 0);
    // A single pixel sits at matrix position (0, 0), whose threshold is 2. For 66 the level is 8
    // and the remainder 64 - 64 = 0, so red stays 8.
    const int r = 31 * 66 / 255 + (Remainder5(66) >= 2 ? 1 : 0);
    EXPECT_EQ(p555, uint16_t(r << 10 | 31));
    EXPECT_EQ(p565, uint16_t(r << 11 | 31));
}

// Every pixel of pictures whose widths leave partial groups, in both 16-bit formats,
// against the matrix read per pixel: noise, and every value of every channel at every
// row and column phase.
std::vector<uint8_t> NoiseRows(int32_t w, int32_t h) {
    std::vector<uint8_t> rows(size_t(w) * h * 3);
    uint32_t seed = 5;
    for (uint8_t& b : rows) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    return rows;
}
// x / 4 holds a value for four columns, so it meets all four column phases. With w = 1027 it runs
// from 0 to 256 and covers each byte value in each row. The terms for c and y only shift where a
// value falls, so the channels differ without losing coverage.
std::vector<uint8_t> EveryValueRows(int32_t w, int32_t h) {
    std::vector<uint8_t> rows(size_t(w) * h * 3);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < 3; ++c) rows[(size_t(y) * w + x) * 3 + c] = uint8_t((x / 4) + 85 * c + 3 * y);
    return rows;
}

void ExpectDitherAtEveryPixel(int32_t w, int32_t h, const std::vector<uint8_t>& rows) {
    MemoryFile file;
    FillFile(file, MakeBmp(24, w, h, rows));
    BmpCodec codec;
    for (const int32_t format : {kPixelFormatRgb555, kPixelFormatRgb565}) {
        std::vector<uint16_t> out(size_t(w) * h);
        ASSERT_EQ(codec.DecodeToPixels(out.data(), format, w, h, &file), 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                // The source row is counted from the bottom, but the matrix phase in the lines
                // below uses y, counted from the top of the output. Mixing the two up would show
                // at all the heights used here.
                const uint8_t* p = &rows[(size_t(h - 1 - y) * w + x) * 3];
                auto five = [&](int v) { return 31 * v / 255 + (Remainder5(v) >= kMatrix5[y % 4][x % 4] ? 1 : 0); };
                const int six = 63 * p[1] / 255 + ((Remainder6(p[1]) >= 2 && x % 2 == 0 && y % 2 == 0) ||
                                                           (Remainder6(p[1]) >= 3 && x % 2 == 1 && y % 2 == 1)
                                                       ? 1
                                                       : 0);
                const uint16_t want = format == kPixelFormatRgb555
                                          ? uint16_t(five(p[2]) << 10 | five(p[1]) << 5 | five(p[0]))
                                          : uint16_t(five(p[2]) << 11 | six << 5 | five(p[0]));
                // ASSERT stops at the first wrong pixel instead of reporting thousands, but it
                // leaves only this helper, so the calls after it in the test still run.
                ASSERT_EQ(out[size_t(y) * w + x], want) << w << "x" << h << " " << format << " at " << x << "," << y;
            }
    }
}

TEST(DitherTest, NoisyPictureFollowsTheMatrixAtEveryPixel) {
    ExpectDitherAtEveryPixel(13, 6, NoiseRows(13, 6));
    ExpectDitherAtEveryPixel(61, 5, NoiseRows(61, 5));
    // 1027 is 256 groups of four plus three, so the full range of values and a partial group are
    // both covered.
    ExpectDitherAtEveryPixel(1027, 4, EveryValueRows(1027, 4));
}

TEST(ImageCodecTest, Rgb555Tables) {
    BmpCodec codec;
    const uint16_t src[4] = {0x7FFF, 0x0421, 0x8000, 0x4210};
    uint32_t out[4];
    ASSERT_EQ(codec.Rgb555To32(out, src, 2, 2), 0);
    EXPECT_EQ(out[0], 0xFFFFFFu);
    EXPECT_EQ(out[1], 0x080808u);
    EXPECT_EQ(out[2], 0u);
    // 0x4210 has 16 in each channel: 8 * 16 + 16 / 4 = 132, which is 0x84.
    EXPECT_EQ(out[3], 0x848484u);
    ASSERT_EQ(codec.Rgb555ToArgb(out, src, 4, 1), 0);
    EXPECT_EQ(out[1], 0xFF080808u);
    // The ARGB variant sets the top byte to 0xFF whether or not bit 15 was set in the source:
    // 0x0421 has it clear, 0x8000 has it set.
    EXPECT_EQ(out[2], 0xFF000000u);
    EXPECT_EQ(codec.Rgb555To32(nullptr, src, 1, 1), 3);
    EXPECT_EQ(codec.Level5Table()[255], 31);
    EXPECT_EQ(codec.Fine6Table()[255], 252);
}

} // namespace
