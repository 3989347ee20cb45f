/*
 * Tests the installer's pictures from file to screen: the compressed, ".cwd" and BMP loaders, the
 * load modes, tinting, and clipped copies between pictures and surfaces. Inputs are built in
 * memory by small encoders, written to a folder of the test's own and loaded by name without an
 * extension. Pixels are 15-bit, five bits a channel, and are compared with a generated pattern or
 * a slow reference. Image file loading and the headless desktop mode are shared state, so the
 * fixtures set them before each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "installer/SetupImageBuffer.h"
#include "installer/SetupLz.h"
#include "installer/SetupSurface.h"
#include "platform/FileSystem.h"
#include "platform/headless/Headless.h"

namespace {

// Must be the same for Encode and EnableImageFiles, or the sizes in a ".cwd" header decode
// wrongly.
constexpr uint32_t kAddend = 0x01020304;

// Spells the bytes out low byte first, so the files built here do not depend on the machine's byte
// order.
std::string Le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = char((v >> (8 * i)) & 0xFF);
    return s;
}
std::string Le16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }

// The same scattered values on every run: pixel 0 is 0 and pixel 1 is 28403. Neighbours differ
// widely, so a picture shifted by one pixel or row is noticed. The mask keeps the unused top bit
// clear, as round trips through a surface could not bring it back.
std::vector<uint16_t> Pattern(int32_t w, int32_t h) {
    std::vector<uint16_t> p(std::size_t(w) * h);
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = uint16_t((i * 2654435761u >> 7) & 0x7FFF);
    return p;
}

// A 16-bit BMP: rows bottom first, each `stride` bytes; height < 0 writes top-down.
std::string Bmp(int32_t w, int32_t h, const std::vector<uint16_t>& px, uint32_t offBits, bool pad, uint16_t bits = 16,
                uint32_t compression = 0) {
    // The pixels in px run from the top row down in both cases; only the order in the file
    // changes.
    const int32_t rows = h < 0 ? -h : h;
    // offBits is written as given and moves nothing: the pixels really begin at 54, or at 66 when
    // the bit-field masks follow the header.
    std::string s = "BM" + Le32(0) + Le32(0) + Le32(offBits);
    s += Le32(40) + Le32(uint32_t(w)) + Le32(uint32_t(h)) + Le16(1) + Le16(bits) + Le32(compression);
    s += std::string(20, '\0');
    if (compression == 3) s += Le32(0x7C00) + Le32(0x03E0) + Le32(0x001F);
    for (int32_t i = 0; i < rows; ++i) {
        // For two rows stored bottom first, i = 0 writes row 1 and i = 1 writes row 0.
        const int32_t y = h < 0 ? i : rows - 1 - i;
        for (int32_t x = 0; x < w; ++x) s += Le16(px[std::size_t(y) * w + x]);
        // Rows are filled up to a multiple of four bytes: three pixels take 6 bytes and get 2
        // more.
        if (pad && (w * 2) % 4) s += std::string(4 - (w * 2) % 4, '\0');
    }
    return s;
}

class SetupImage : public ::testing::Test {
protected:
    void SetUp() override {
        platform::UseBackend(platform::BackendKind::Headless);
        platform::headless::Reset();
        // The folder carries the test's name, so tests of this fixture do not find one another's
        // pictures.
        folder_ = std::string(VELM_BINARY_DIR) + "/setup_image_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        win_ = platform::WindowsPathFromNative(folder_);
        platform::CreateDirectory(win_);
        SetupImageBuffer::EnableImageFiles(kAddend);
    }
    // The switch is static and outlives the test, so it is turned off again for whatever runs
    // next.
    void TearDown() override { SetupImageBuffer::DisableImageFiles(); }
    std::string Path(const std::string& name) const { return win_ + "\\" + name; }
    // A failed ASSERT here leaves only this helper; the calling test is marked as failed but goes
    // on.
    void Write(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(platform::WriteWholeFileAtomic(Path(name), bytes.data(), bytes.size()));
    }
    // Goes through Row for each line, so it relies on nothing about how rows lie in memory.
    static std::vector<uint16_t> Pixels(const SetupImageBuffer& b) {
        std::vector<uint16_t> v;
        for (int32_t y = 0; y < b.Height(); ++y) v.insert(v.end(), b.Row(y), b.Row(y) + b.Width());
        return v;
    }
    std::string folder_, win_;
};

TEST(SetupImageTables, ExpansionAndTint) {
    // These values cannot be replaced by the usual (i << 3) | (i >> 2): that gives 239 and 247 for
    // 29 and 30, where the table has 238 and 246. The other entries agree.
    const uint8_t expected[32] = {0,   8,   16,  24,  33,  41,  49,  57,  66,  74,  82,  90,  99,  107, 115, 123,
                                  132, 140, 148, 156, 165, 173, 181, 189, 198, 206, 214, 222, 231, 238, 246, 255};
    for (int i = 0; i < 32; ++i) EXPECT_EQ(kExpand5To8[i], expected[i]) << i;
    const auto& t = TintTable();
    EXPECT_EQ(t[31][12], 12);  // k * l >> 5 would give 11
    EXPECT_EQ(t[31][31], 31);
    // The product is divided by 31 and rounded down: 340 / 31 gives 10. Full level with full tint
    // therefore stays at 31.
    EXPECT_EQ(t[20][17], 20 * 17 / 31);
    EXPECT_EQ(t[0][31], 0);
}

TEST_F(SetupImage, CwdHeaderTakesAddendAndPerFileByte) {
    const auto px = Pattern(100, 480);
    Write("pic.cwd", CwdImageFormat::Encode(100, 480, px.data(), 0xA7, kAddend));
    SetupImageBuffer b;
    ASSERT_EQ(b.Load(Path("pic")), 1);
    EXPECT_EQ(b.Width(), 100);
    EXPECT_EQ(b.Height(), 480);
    EXPECT_EQ(Pixels(b), px);
    // The name is kept as it was passed, without the extension that was found.
    EXPECT_EQ(b.Name(), Path("pic"));

    // The stored words are width - A - k: with another addend the sizes are nonsense.
    SetupImageBuffer other;
    // The addend is 7 too large, so 100 x 480 reads as 107 x 487: 52109 pixels, where the file has
    // 48000.
    SetupImageBuffer::EnableImageFiles(kAddend + 7);
    EXPECT_EQ(other.Load(Path("pic")), 0);
    EXPECT_FALSE(other.Loaded());
}

TEST(SetupLz, HandMadeFileWithWrapAndBlankWindow) {
    // 16 literals fill the window up to its end; a match at 4094 of length 4 crosses the
    // wrap and reads bytes it is writing; a match at 100 reads the initial blanks.
    std::string f = std::string("SZDD\x88\xF0\x27\x33", 8) + "A" + '\0' + Le32(23);
    // A flag byte rules the next eight items: a set bit is a literal, a clear bit a two-byte
    // match.
    f += '\xFF';
    f += "01234567";
    f += '\xFF';
    f += "89abcdef";
    f += '\x00';
    // A match holds the low eight bits of the position, then its high four bits and the length
    // less 3. FE F1 is position 0xFFE = 4094, length 4; 64 00 is position 100, length 3. Literals
    // start at 4080, so "ef" lies at 4094 and 4095, and the copy continues at 0 with the "ef" it
    // has just written.
    f += std::string{'\xFE', '\xF1', '\x64', '\x00'};
    std::string out;
    ASSERT_TRUE(LzExpand(f, &out, 1000));
    EXPECT_EQ(out, "0123456789abcdefefef   ");

    // Damaged: the data ends before the length; the length beyond the limit; a short header.
    EXPECT_FALSE(LzExpand(f.substr(0, f.size() - 1), &out, 1000));
    EXPECT_FALSE(LzExpand(f, &out, 22));
    EXPECT_FALSE(LzExpand(f.substr(0, 12), &out, 1000));
    // Without the signature a file is taken as it is.
    ASSERT_TRUE(LzExpand("plain", &out, 100));
    EXPECT_EQ(out, "plain");
}

TEST(SetupLz, CompressRoundTrip) {
    // The leading blanks can match the window's initial contents, the letters repeat every 13
    // bytes, and the long run of 'z' invites matches that overlap their own output.
    std::string data = "    blanks first, then repeats repeats repeats";
    for (int i = 0; i < 3000; ++i) data += char((i * 7) % 13 + 'a');
    data += std::string(5000, 'z');
    const std::string packed = LzCompress(data);
    EXPECT_LT(packed.size(), data.size());
    std::string out;
    // The limit equals the unpacked size, which must still be accepted.
    ASSERT_TRUE(LzExpand(packed, &out, data.size()));
    EXPECT_EQ(out, data);
}

TEST_F(SetupImage, CwlGivesTheSamePixelsAndIsPreferred) {
    const auto px = Pattern(37, 21);
    const std::string cwd = CwdImageFormat::Encode(37, 21, px.data(), 3, kAddend);
    Write("pic.cwl", LzCompress(cwd));
    // A different .cwd beside it is not read.
    const auto other = Pattern(2, 2);
    // The sizes differ, so the width alone tells which of the two files was read.
    Write("pic.cwd", CwdImageFormat::Encode(2, 2, other.data(), 0, kAddend));
    SetupImageBuffer b;
    ASSERT_EQ(b.Load(Path("pic")), 1);
    EXPECT_EQ(b.Width(), 37);
    EXPECT_EQ(Pixels(b), px);
}

TEST_F(SetupImage, DamagedFilesFailAndLeaveThePicture) {
    const auto px = Pattern(4, 4);
    Write("good.cwd", CwdImageFormat::Encode(4, 4, px.data(), 0, kAddend));
    const std::string cwd = CwdImageFormat::Encode(8, 8, Pattern(8, 8).data(), 0, kAddend);
    const std::string cwl = LzCompress(cwd);
    // "huge" and "neg" overwrite the two size words at 44 and 48. With a per-file byte of 0,
    // adding the addend back gives 0x7FFFFFF0 and -5. "cut.cwd" lacks a single byte, and the cut
    // BMP keeps 6 of its 32 pixel bytes.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"short.cwd", cwd.substr(0, 40)},
        {"cut.cwd", cwd.substr(0, cwd.size() - 1)},
        {"huge.cwd", CwdImageFormat::Encode(0, 0, nullptr, 0, kAddend).replace(44, 4, Le32(0x7FFFFFF0u - kAddend))},
        {"neg.cwd", CwdImageFormat::Encode(0, 0, nullptr, 0, kAddend).replace(48, 4, Le32(uint32_t(-5) - kAddend))},
        {"cut.cwl", cwl.substr(0, cwl.size() - 3)},
        {"bits.bmp", Bmp(2, 2, Pattern(2, 2), 54, false, 24)},
        {"rle.bmp", Bmp(2, 2, Pattern(2, 2), 54, false, 16, 1)},
        {"cut.bmp", Bmp(4, 4, Pattern(4, 4), 54, false).substr(0, 60)},
        {"tiny.bmp", "BM"},
    };
    for (const Case& c : cases) {
        Write(c.name, c.bytes);
        SetupImageBuffer b;
        // The buffer starts with a good picture, so a failed load that had already changed the
        // size, pixels or name would show.
        ASSERT_EQ(b.Load(Path("good")), 1);
        // Load adds the extensions itself, so only the part before the dot is passed.
        const std::string base = std::string(c.name).substr(0, std::string(c.name).find('.'));
        EXPECT_EQ(b.Load(Path(base)), 0) << c.name;
        EXPECT_EQ(b.Width(), 4) << c.name;
        EXPECT_EQ(Pixels(b), px) << c.name;
        EXPECT_EQ(b.Name(), Path("good")) << c.name;
        // Three cases share the name "cut"; a file left behind could be picked up in place of the
        // next one.
        platform::DeleteFile(Path(c.name));
    }
    SetupImageBuffer b;
    EXPECT_EQ(b.Load(Path("missing")), 0);
    EXPECT_FALSE(b.Loaded());
}

TEST_F(SetupImage, BmpRowsBottomUpPaddedOrNotTopDownAndBitFields) {
    // 3 x 2, every pixel distinct, so a flipped or sheared read shows.
    const std::vector<uint16_t> px = {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x1234, 0x4321};
    // Four layouts of one picture, which must load to identical pixels. "packed" has rows of 6
    // bytes and an offset of 0, so the loader has to place the pixels itself; "fields" has them at
    // 66, after the masks.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"packed", Bmp(3, 2, px, 0, false)},  // as the installer's own files: no offset, no padding
        {"padded", Bmp(3, 2, px, 54, true)},
        {"topdown", Bmp(3, -2, px, 54, true)},
        {"fields", Bmp(3, 2, px, 66, true, 16, 3)},
    };
    for (const Case& c : cases) {
        Write(std::string(c.name) + ".bmp", c.bytes);
        SetupImageBuffer b;
        ASSERT_EQ(b.Load(Path(c.name)), 1) << c.name;
        EXPECT_EQ(b.Width(), 3);
        EXPECT_EQ(b.Height(), 2);
        EXPECT_EQ(Pixels(b), px) << c.name;
    }
    // Bit fields of another layout (565) are refused.
    std::string f565 = Bmp(3, 2, px, 66, true, 16, 3);
    // Bytes 54 to 65 are the three channel masks. Only these change, so the refusal is due to
    // them.
    f565.replace(54, 12, Le32(0xF800) + Le32(0x07E0) + Le32(0x001F));
    Write("f565.bmp", f565);
    SetupImageBuffer b;
    EXPECT_EQ(b.Load(Path("f565")), 0);
}

TEST_F(SetupImage, OnlyBmpBeforeTheWindowExists) {
    const auto small = Pattern(2, 2);
    Write("pic.cwd", CwdImageFormat::Encode(5, 5, Pattern(5, 5).data(), 0, kAddend));
    Write("pic.bmp", Bmp(2, 2, small, 54, false));
    // The ".cwd" is intact but must be passed over: a width of 5 would mean it was read, 2 means
    // the BMP was.
    SetupImageBuffer::DisableImageFiles();
    SetupImageBuffer b;
    ASSERT_EQ(b.Load(Path("pic")), 1);
    EXPECT_EQ(b.Width(), 2);
}

TEST_F(SetupImage, LoadModesAndTheSameNameReadOnce) {
    Write("big.cwd", CwdImageFormat::Encode(6, 5, Pattern(6, 5).data(), 0, kAddend));
    const auto sp = Pattern(2, 3);
    Write("small.cwd", CwdImageFormat::Encode(2, 3, sp.data(), 9, kAddend));
    // Results for a buffer that already holds 4 x 4 pixels. Modes 2 and 3 both keep a buffer the
    // image fits in; they part when it does not, where 2 refuses and 3 replaces it.
    struct Case {
        int mode;
        const char* name;
        int result, width, height;
    } cases[] = {
        {0, "small", 1, 2, 3},  // a new buffer of the image's size
        {3, "small", 1, 4, 4},  // the buffer kept, image at the top left
        {2, "small", 1, 4, 4},
        {2, "big", 0, 4, 4},    // larger than the buffer
        {3, "big", 1, 6, 5},    // larger: a new buffer
        {1, "small", 0, 4, 4},  // only into an empty picture
    };
    for (const Case& c : cases) {
        SetupImageBuffer b;
        ASSERT_EQ(b.Create(4, 4), 1);
        EXPECT_EQ(b.Row(3)[3], 0) << "created pictures start black";
        EXPECT_EQ(b.Load(Path(c.name), c.mode), c.result) << c.mode << c.name;
        EXPECT_EQ(b.Width(), c.width) << c.mode << c.name;
        EXPECT_EQ(b.Height(), c.height) << c.mode << c.name;
        if (c.result && std::string(c.name) == "small") {
            for (int32_t y = 0; y < 3; ++y)
                for (int32_t x = 0; x < 2; ++x) EXPECT_EQ(b.Row(y)[x], sp[y * 2 + x]);
            // A width of 4 means the buffer was kept, so column 2, just right of the image, must
            // still be black.
            if (c.width == 4) {
                EXPECT_EQ(b.Row(0)[2], 0);
            }
        }
    }
    SetupImageBuffer empty;
    EXPECT_EQ(empty.Load(Path("small"), 1), 1);
    // Create refuses a picture that already holds something; it does not replace it.
    EXPECT_EQ(empty.Create(1, 1), 0);

    // A second load of the name it holds reads nothing (the file is gone by then).
    SetupImageBuffer b;
    ASSERT_EQ(b.Load(Path("small")), 1);
    platform::DeleteFile(Path("small.cwd"));
    EXPECT_EQ(b.Load(Path("small")), 1);
    // The other spelling does not count as the name already held, so the file is looked for and is
    // gone.
    EXPECT_EQ(b.Load(Path("SMALL")), 0);  // the name compares with case
    EXPECT_EQ(b.Release(), 1);
    // The second call finds nothing left to release and says so.
    EXPECT_EQ(b.Release(), 0);
}

TEST(SetupImageOps, TintIsClippedAndUsesTheTable) {
    SetupImageBuffer b;
    // Without a picture there is nothing to tint, and the answer is 0.
    ASSERT_EQ(b.Tint(0, 0, 1, 1, 0x646464), 0);
    ASSERT_EQ(b.Create(3, 2), 1);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) b.Row(y)[x] = 0x7FFF;
    // Red 0xF8 keeps all, green 0x80 keeps 16/31, blue 0x64 keeps 12/31.
    EXPECT_EQ(b.Tint(1, -5, 10, 6, 0x6480F8), 1);
    EXPECT_EQ(b.Row(0)[0], 0x7FFF);
    EXPECT_EQ(b.Row(0)[1], uint16_t(31 << 10 | 16 << 5 | 12));
    EXPECT_EQ(b.Row(0)[2], uint16_t(31 << 10 | 16 << 5 | 12));
    EXPECT_EQ(b.Row(1)[1], 0x7FFF);
}

// The reference for copies: pixel by pixel with plain bounds checks.
struct CopyCase {
    // sx, sy is the place on the destination, px, py the place in the source picture, and w, h the
    // size asked for before clipping.
    int32_t sx, sy, w, h, px, py;
};
// For an 8 x 6 picture and a 10 x 7 destination: edges crossed on either side, exact fits, and
// copies that leave nothing. In the case starting at -3, -1 the first visible pixel is picture
// pixel 3, 1; with a picture offset of -2, -3 the copy begins at 2, 3 on the destination.
const CopyCase kCopyCases[] = {
    {0, 0, 8, 6, 0, 0},   {2, 2, 4, 2, 0, 0},    {1, 1, 3, 3, 1, 0},     {-3, -1, 6, 4, 0, 0},  {0, 0, 6, 4, -2, -3},
    {7, 5, 10, 10, 0, 0}, {3, 0, 20, 20, 4, 2},  {8, 0, 2, 2, 0, 0},     {0, 0, 2, 2, 9, 0},    {-9, 0, 5, 5, 0, 0},
    {2, 1, 4, 3, 2, 2},   {0, 0, 0, 3, 0, 0},
};

// The parameter is the desktop's bits per pixel. It must be set before a surface is initialised,
// since the surface takes its depth from the desktop.
class SetupSurfaceTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        platform::UseBackend(platform::BackendKind::Headless);
        platform::headless::Reset();
        platform::headless::SetDesktopMode({1024, 768, GetParam(), 60});
    }
};

TEST_P(SetupSurfaceTest, CopyAndGrabClipLikeAReference) {
    SetupImageBuffer pic;
    ASSERT_EQ(pic.Create(8, 6), 1);
    const auto px = Pattern(8, 6);
    for (int32_t y = 0; y < 6; ++y) std::memcpy(pic.Row(y), px.data() + y * 8, 16);
    for (const CopyCase& c : kCopyCases) {
        SetupSurface s;
        s.Initialise(0, 10, 7);
        ASSERT_EQ(s.BytesPerPixel(), GetParam() == 16 ? 2 : 3);
        // Blackened first, so a pixel written outside the clipped area shows up as a wrong value.
        s.Fill(0, 0, 10, 7, 0);
        const int r = pic.CopyToSurface(s, c.sx, c.sy, c.w, c.h, c.px, c.py);
        bool any = false;
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 10; ++x) {
                // Maps a destination pixel back to the picture: for sx = -3 and px = 0, x = 0
                // shows picture column 3.
                const int32_t ox = x - c.sx + c.px, oy = y - c.sy + c.py;
                const bool inside = x >= c.sx && x < c.sx + c.w && y >= c.sy && y < c.sy + c.h && ox >= 0 && ox < 8 &&
                                    oy >= 0 && oy < 6;
                any |= inside;
                const uint16_t v = inside ? px[oy * 8 + ox] : 0;
                if (s.BytesPerPixel() == 2) {
                    EXPECT_EQ(s.Row16(y)[x], v) << x << "," << y;
                } else {
                    const uint32_t want = uint32_t(kExpand5To8[(v >> 10) & 31]) << 16 |
                                          uint32_t(kExpand5To8[(v >> 5) & 31]) << 8 | kExpand5To8[v & 31];
                    EXPECT_EQ(s.Row32(y)[x], want) << x << "," << y;
                }
            }
        // The answer is 1 only when at least one pixel was copied; a request clipped away entirely
        // gives 0.
        EXPECT_EQ(r, any ? 1 : 0) << c.sx << " " << c.sy;

        // Grabbing the surface back gives the picture's pixels (the 24-bit round trip
        // drops the low bits the table added).
        SetupImageBuffer back;
        ASSERT_EQ(back.Create(8, 6), 1);
        back.GrabFromSurface(s, c.sx, c.sy, c.w, c.h, c.px, c.py);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                // The same mapping turned round, from picture to surface. Only pixels inside both
                // are compared, as nothing was copied for the others.
                const int32_t sx = x - c.px + c.sx, sy = y - c.py + c.sy;
                const bool inside = x >= c.px && x < c.px + c.w && y >= c.py && y < c.py + c.h && sx >= 0 && sx < 10 &&
                                    sy >= 0 && sy < 7 && sx >= c.sx && sy >= c.sy && sx < c.sx + c.w && sy < c.sy + c.h;
                if (inside) {
                    EXPECT_EQ(back.Row(y)[x], px[y * 8 + x]);
                }
            }
    }
}

TEST_P(SetupSurfaceTest, PictureToPictureCopyClips) {
    SetupImageBuffer a, b;
    ASSERT_EQ(a.Create(8, 6), 1);
    ASSERT_EQ(b.Create(10, 7), 1);
    const auto px = Pattern(8, 6);
    for (int32_t y = 0; y < 6; ++y) std::memcpy(a.Row(y), px.data() + y * 8, 16);
    for (const CopyCase& c : kCopyCases) {
        // The destination is reused from case to case, so its rows of ten two-byte pixels are
        // cleared first.
        for (int32_t y = 0; y < 7; ++y) std::memset(b.Row(y), 0, 20);
        const int r = a.CopyToPicture(b, c.sx, c.sy, c.w, c.h, c.px, c.py);
        bool any = false;
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 10; ++x) {
                const int32_t ox = x - c.sx + c.px, oy = y - c.sy + c.py;
                const bool inside = x >= c.sx && x < c.sx + c.w && y >= c.sy && y < c.sy + c.h && ox >= 0 && ox < 8 &&
                                    oy >= 0 && oy < 6;
                any |= inside;
                EXPECT_EQ(b.Row(y)[x], inside ? px[oy * 8 + ox] : 0);
            }
        EXPECT_EQ(r, any ? 1 : 0);
    }
    SetupImageBuffer empty;
    // A destination without a picture takes nothing and gives 0.
    EXPECT_EQ(a.CopyToPicture(empty, 0, 0, 1, 1, 0, 0), 0);
}

TEST_P(SetupSurfaceTest, FillFrameAndPresent) {
    const platform::WindowHandle w =
        platform::CreateMainWindow("t", [](platform::WindowHandle h, uint32_t m, platform::WParam wp, platform::LParam lp) {
            return platform::DefWindowProc(h, m, wp, lp);
        });
    ASSERT_NE(w, 0u);
    SetupSurface s;
    s.Initialise(w, 640, 480);
    s.Fill(-10, -10, 2000, 2000, 0x000000);  // clipped to the surface
    s.Fill(10, 20, 5, 5, 0x0000FF);          // red
    s.Frame(100, 100, 4, 2, 0x00FF00);
    s.ShowAll();
    const auto& fb = platform::headless::FrameBuffer();
    const int32_t fw = platform::headless::FrameWidth();
    // Reads what reached the screen, with the frame's own width as the row length, since the frame
    // need not be as wide as the surface.
    auto at = [&](int32_t x, int32_t y) { return fb[std::size_t(y) * fw + x]; };
    if (GetParam() == 16) {
        EXPECT_EQ(s.Row16(20)[10], 0x7C00);
    } else {
        EXPECT_EQ(s.Row32(20)[10], 0xFF0000u);  // bytes blue, green, red: 00 00 FF
    }
    // Colours are passed with red in the low byte, while the frame keeps red in the high one, so
    // 0x0000FF arrives as 0xFF0000. The filled square covers 10 to 14, and 15 is the first column
    // outside.
    EXPECT_EQ(at(10, 20), 0xFF0000u);
    EXPECT_EQ(at(14, 24), 0xFF0000u);
    EXPECT_EQ(at(15, 24), 0u);
    // The frame is the outline of [x, x + w] x [y, y + h].
    int count = 0;
    // The scan reaches two pixels or more beyond the frame, so an outline drawn too large is
    // counted too.
    for (int32_t y = 98; y < 106; ++y)
        for (int32_t x = 98; x < 108; ++x)
            if (at(x, y) == 0x00FF00u) {
                ++count;
                EXPECT_TRUE(x == 100 || x == 104 || y == 100 || y == 102) << x << "," << y;
            }
    // Both ends are included, so the outline spans 5 x 3 points: 15 less the 3 inside is 12.
    EXPECT_EQ(count, 12);

    // A region shows only that region.
    s.Fill(0, 0, 640, 480, 0xFFFFFF);
    // The surface is now white throughout, but only the region is shown. The request runs past the
    // corner and is clipped, and the old red at 10, 20 must still be on the screen.
    s.ShowRegion(600, 470, 100, 100);
    EXPECT_EQ(at(639, 479), 0xFFFFFFu);
    EXPECT_EQ(at(10, 20), 0xFF0000u);
    platform::DestroyWindow(w);
}

INSTANTIATE_TEST_SUITE_P(Depths, SetupSurfaceTest, ::testing::Values(16, 32));

// A surface outlives a change of the desktop's depth: Paint converts its pixels to the new format,
// and going to the deeper one and back must lose nothing.
TEST(SetupSurfaceDepth, PaintFollowsTheDesktop) {
    platform::UseBackend(platform::BackendKind::Headless);
    platform::headless::Reset();
    platform::headless::SetDesktopMode({1024, 768, 16, 60});
    SetupSurface s;
    s.Initialise(0, 4, 1);
    // Pixel 0 has all three channels at 29, a level where the expansion table departs from plain
    // bit copying. It becomes 238, whose top five bits are 29 again.
    for (int32_t x = 0; x < 4; ++x) s.Row16(0)[x] = uint16_t((x * 0x2108 + 0x0421 * 29) & 0x7FFF);
    // Copied out now, because Paint changes the surface's pixel format.
    const std::vector<uint16_t> before(s.Row16(0), s.Row16(0) + 4);
    platform::headless::SetDesktopMode({1024, 768, 32, 60});
    s.Paint(0);
    ASSERT_EQ(s.BytesPerPixel(), 3);
    const uint16_t v = before[0];
    EXPECT_EQ(s.Row32(0)[0], uint32_t(kExpand5To8[(v >> 10) & 31]) << 16 | uint32_t(kExpand5To8[(v >> 5) & 31]) << 8 |
                                 kExpand5To8[v & 31]);
    platform::headless::SetDesktopMode({1024, 768, 16, 60});
    s.Paint(0);
    ASSERT_EQ(s.BytesPerPixel(), 2);
    EXPECT_EQ(std::vector<uint16_t>(s.Row16(0), s.Row16(0) + 4), before);
}

}  // namespace
