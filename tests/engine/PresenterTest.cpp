/*
 * Checks the presenters on the headless backend, whose frame buffer can be read back pixel by
 * pixel. Tests fill a primary surface with a position-dependent pattern, present all or part of
 * it, and compare the frame with the same pattern function, expanded from RGB555 for the 16-bit
 * presenter. Others pin the descriptor checks, the list of surfaces a presenter owns, and the
 * numeric result codes. Init has to succeed before a primary surface can be filled, and a frame
 * keeps its earlier pixels outside a partial present, which several tests rely on.
 */
#include <vector>

#include "SurfaceTestSupport.h"
#include "engine/DrawingSurface.h"
#include "engine/Surface.h"

namespace {

using platform::headless::FrameBuffer;
using platform::headless::FrameWidth;

class PresenterTest : public HeadlessWindowTest {};

// Terms wider than a byte spill into the next channel; the mask drops what reaches the top byte,
// which ExpectFrame ignores as well. At (10, 2) the channels are 71, 11 and 8.
uint32_t Pattern32(int32_t x, int32_t y) { return (uint32_t(x * 7 + 1) << 16 | uint32_t(y * 3 + 5) << 8 | uint32_t(x ^ y)) & 0xFFFFFF; }
// The largest value, at (799, 599), is 34952, above 0x7FFF, so part of the picture has bit 15 set
// and the conversion has to ignore it.
uint16_t Pattern16(int32_t x, int32_t y) { return uint16_t((x * 31 + y * 17) & 0xFFFF); }

// Widens five bits to eight by repeating the top three bits at the bottom: 31 gives 248 + 7 = 255
// and 16 gives 128 + 4 = 132, so full white stays full white.
uint32_t Expand(uint32_t v) { return 8 * v + v / 4; }
uint32_t From555(uint16_t v) { return Expand((v >> 10) & 31) << 16 | Expand((v >> 5) & 31) << 8 | Expand(v & 31); }

void FillPrimary32(Presenter& p) {
    DrawingSurface* s = p.GetPrimarySurface();
    uint32_t* px = static_cast<uint32_t*>(s->LockPixels());
    for (int32_t y = 0; y < s->GetHeight(); ++y)
        for (int32_t x = 0; x < s->GetWidth(); ++x) px[y * s->GetPitch() + x] = Pattern32(x, y);
    s->UnlockPixels();
}

void FillPrimary16(Presenter& p) {
    DrawingSurface* s = p.GetPrimarySurface();
    uint16_t* px = static_cast<uint16_t*>(s->LockPixels());
    for (int32_t y = 0; y < s->GetHeight(); ++y)
        for (int32_t x = 0; x < s->GetWidth(); ++x) px[y * s->GetPitch() + x] = Pattern16(x, y);
    s->UnlockPixels();
}

uint32_t Zero(int32_t, int32_t) { return 0; }

// Frame pixels inside `in` must equal expect(x, y); outside it outside(x, y).
template <class F, class G = uint32_t (*)(int32_t, int32_t)>
void ExpectFrame(const Rect& in, F expect, G outside = Zero) {
    const std::vector<uint32_t>& frame = FrameBuffer();
    const int32_t w = FrameWidth();
    // The loops below index with 800 x 600 bounds, so a frame of another size must stop the helper
    // first.
    ASSERT_EQ(frame.size(), size_t(800 * 600));
    int mismatches = 0;
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 800; ++x) {
            const bool inside = x >= in.left && x < in.right && y >= in.top && y < in.bottom;
            const uint32_t want = inside ? expect(x, y) : outside(x, y);
            // The increment sits behind the comparison, so it counts mismatches only. The first
            // four are printed and the rest just add to the total, which keeps a broken frame from
            // flooding the log.
            if ((frame[size_t(y) * w + x] & 0xFFFFFF) != want && ++mismatches < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << frame[size_t(y) * w + x]
                              << " want " << want;
        }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(PresenterTest, InitChecksTheDescriptor) {
    Presenter32 p;
    EXPECT_EQ(p.Init(nullptr), 3);
    PresenterDesc desc = Desc();
    // One below the accepted 28. The refusal must leave no primary surface behind, and the same
    // presenter must still accept a good descriptor afterwards.
    desc.size = 27;
    EXPECT_EQ(p.Init(&desc), 20);
    EXPECT_EQ(p.GetPrimarySurface(), nullptr);
    desc.size = 28;
    ASSERT_EQ(p.Init(&desc), 0);
    EXPECT_EQ(p.GetFormat(), kPixelFormatXrgb8888);
    EXPECT_EQ(p.GetDescriptor().width, 800);
    DrawingSurface* primary = p.GetPrimarySurface();
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->GetFlags(), 0x1002u);
    EXPECT_EQ(primary->GetWidth(), 800);
    EXPECT_EQ(primary->GetOwnerSerial(), p.GetSerial());

    Presenter16 p16;
    // Whatever depth the descriptor names, the surfaces are RGB555.
    desc.bitsPerPixel = 24;
    ASSERT_EQ(p16.Init(&desc), 0);
    EXPECT_EQ(p16.GetFormat(), kPixelFormatRgb555);
    // The 16-bit presenter was constructed later, so its serial has to be the larger one.
    EXPECT_GT(p16.GetSerial(), p.GetSerial());
}

TEST_F(PresenterTest, FactoriesMakeTheKindAsked) {
    Presenter32 p;
    PresenterDesc desc = Desc();
    ASSERT_EQ(p.Init(&desc), 0);
    const struct {
        int32_t kind;
        uint32_t flags;
    } kinds[] = {{0, 0x0001}, {1, 0x1002}, {2, 0x1002}};
    for (const auto& k : kinds) {
        Surface* s = p.CreateSurface(k.kind);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetFlags(), 0u); // not created yet
        ASSERT_EQ(s->Create(2, 2), 0);
        EXPECT_EQ(s->GetFlags(), k.flags);
    }
    // Taken after the valid calls, so that an unknown kind is shown to add no list entry.
    const int32_t count = p.GetSurfaceCount();
    EXPECT_EQ(p.CreateSurface(3), nullptr);
    EXPECT_EQ(p.CreateDrawingSurface(-1), nullptr);
    EXPECT_EQ(p.GetSurfaceCount(), count);
}

TEST_F(PresenterTest, SurfaceListGrowsAndReusesEntries) {
    Presenter16 p;
    // The same null argument gives 25 while there is no list and 4 once a list exists, as checked
    // further down.
    EXPECT_EQ(p.ReleaseSurface(nullptr), 25); // no list yet
    EXPECT_EQ(p.ReleaseAllSurfaces(), 25);
    std::vector<Surface*> made;
    // Thirty entries fill the first list exactly; the thirty-first makes it grow by ten to 40.
    for (int i = 0; i < 30; ++i) made.push_back(p.CreateSurface(0));
    EXPECT_EQ(p.GetSurfaceCapacity(), 30);
    made.push_back(p.CreateSurface(0));
    EXPECT_EQ(p.GetSurfaceCapacity(), 40);
    EXPECT_EQ(p.GetSurfaceCount(), 31);
    // Releasing from the middle lowers the count to 30 but not the capacity, and the next surface
    // brings the count back to 31 within the same 40.
    EXPECT_EQ(p.ReleaseSurface(made[4]), 0);
    EXPECT_EQ(p.GetSurfaceCount(), 30);
    Surface* again = p.CreateSurface(1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(p.GetSurfaceCount(), 31);
    EXPECT_EQ(p.GetSurfaceCapacity(), 40);
    EXPECT_EQ(p.ReleaseSurface(nullptr), 4);

    Presenter16 other;
    Surface* foreign = other.CreateSurface(0);
    // A surface of another presenter is refused and must stay intact, since its real owner
    // releases it on the next line.
    EXPECT_EQ(p.ReleaseSurface(foreign), 25);
    EXPECT_EQ(other.ReleaseSurface(foreign), 0);

    EXPECT_EQ(p.ReleaseAllSurfaces(), 0);
    // The first call drops the list itself and not just its entries, so a second one finds nothing
    // to release.
    EXPECT_EQ(p.ReleaseAllSurfaces(), 25);
    EXPECT_EQ(p.GetSurfaceCapacity(), 0);
    // A new list of 30 starts with the next registration.
    ASSERT_NE(p.CreateSurface(0), nullptr);
    EXPECT_EQ(p.GetSurfaceCapacity(), 30);
    // Surfaces still listed at destruction are deleted with the presenter (ASan checks).
}

TEST_F(PresenterTest, TermReleasesEverything) {
    // Both kinds run through a base-class pointer, so Term and the destructor are reached by
    // virtual dispatch.
    for (int sixteen = 0; sixteen < 2; ++sixteen) {
        std::unique_ptr<Presenter> p;
        if (sixteen)
            p = std::make_unique<Presenter16>();
        else
            p = std::make_unique<Presenter32>();
        PresenterDesc desc = Desc();
        ASSERT_EQ(p->Init(&desc), 0);
        // An extra surface besides the primary one, so that Term has both to clear.
        ASSERT_EQ(p->CreateDrawingSurface(1)->Create(20, 20), 0);
        EXPECT_EQ(p->Term(), 0);
        EXPECT_EQ(p->GetPrimarySurface(), nullptr);
        EXPECT_EQ(p->GetSurfaceCount(), 0);
        EXPECT_EQ(p->GetSurfaceCapacity(), 0);
        EXPECT_EQ(p->Present(nullptr), 23);
        EXPECT_EQ(p->ReleaseAllSurfaces(), 25);
    }
}

TEST_F(PresenterTest, Presenter32PresentsPixelForPixel) {
    Presenter32 p;
    PresenterDesc desc = Desc();
    ASSERT_EQ(p.Init(&desc), 0);
    FillPrimary32(p);
    ASSERT_EQ(p.PresentAll(), 0);
    ExpectFrame(Rect{0, 0, 800, 600}, Pattern32);

    // A second picture, then only a rectangle of it: exactly that rectangle changes.
    DrawingSurface* s = p.GetPrimarySurface();
    uint32_t* px = static_cast<uint32_t*>(s->LockPixels());
    // Covers pitch times height, so any padding is overwritten too.
    for (int32_t i = 0; i < s->GetPitch() * s->GetHeight(); ++i) px[i] = 0x00123456;
    s->UnlockPixels();
    const Rect part{13, 7, 41, 29};
    ASSERT_EQ(p.Present(&part), 0);
    // Outside the rectangle the frame must still show the first picture, not black.
    ExpectFrame(part, [](int32_t, int32_t) { return 0x123456u; }, Pattern32);
}

TEST_F(PresenterTest, OddWidthPrimaryIsReadAtItsPitch) {
    Presenter32 p;
    PresenterDesc desc = Desc(797, 600);
    ASSERT_EQ(p.Init(&desc), 0);
    // The pitch is wider than the picture: reading rows 797 pixels apart instead of 800 would
    // shift each row three pixels further than the one before.
    EXPECT_EQ(p.GetPrimarySurface()->GetPitch(), 800);
    FillPrimary32(p);
    const Rect everything{-10, -10, 900, 700};
    ASSERT_EQ(p.Present(&everything), 0);
    // The padding columns of the DIB (797..799) are zero.
    ExpectFrame(Rect{0, 0, 797, 600}, Pattern32);
}

TEST_F(PresenterTest, Presenter16ConvertsOnADeepDesktop) {
    Presenter16 p;
    PresenterDesc desc = Desc(800, 600, 16);
    ASSERT_EQ(p.Init(&desc), 0);
    EXPECT_EQ(p.GetPresentMode(), 32);
    const uint32_t* table = p.GetConversionTable();
    ASSERT_NE(table, nullptr);
    // Entries are compared as whole 32-bit values, so the top byte must be zero. 0x0421 is 1 in
    // each channel, giving 8, and 0x4210 is 16 in each, giving 132 or 0x84.
    EXPECT_EQ(table[0x7FFF], 0xFFFFFFu);
    EXPECT_EQ(table[0x0421], 0x080808u);
    EXPECT_EQ(table[0x4210], 0x848484u);
    EXPECT_EQ(table[0x0000], 0u);

    FillPrimary16(p);
    // Bit 15 is ignored.
    DrawingSurface* s = p.GetPrimarySurface();
    // The pattern is 0 at this corner, so white can only come from the overwritten pixel.
    static_cast<uint16_t*>(s->LockPixels())[0] = 0xFFFF;
    s->UnlockPixels();
    const Rect everything{-10, -10, 900, 700};
    ASSERT_EQ(p.Present(&everything), 0);
    ExpectFrame(Rect{0, 0, 800, 600}, [](int32_t x, int32_t y) {
        return x == 0 && y == 0 ? 0xFFFFFFu : From555(Pattern16(x, y));
    });

    // A partial present converts and copies only its rectangle.
    uint16_t* px = static_cast<uint16_t*>(s->LockPixels());
    for (int32_t i = 0; i < s->GetPitch() * s->GetHeight(); ++i) px[i] = 0x0421;
    s->UnlockPixels();
    // Three pixels wide and one high. The checks below take its first and last pixel, then the
    // neighbours just right of it and just below it, which must keep the old picture.
    const Rect part{100, 50, 103, 51};
    ASSERT_EQ(p.Present(&part), 0);
    const std::vector<uint32_t>& frame = FrameBuffer();
    EXPECT_EQ(frame[50 * 800 + 100] & 0xFFFFFF, 0x080808u);
    EXPECT_EQ(frame[50 * 800 + 102] & 0xFFFFFF, 0x080808u);
    EXPECT_EQ(frame[50 * 800 + 103] & 0xFFFFFF, From555(Pattern16(103, 50)));
    EXPECT_EQ(frame[51 * 800 + 100] & 0xFFFFFF, From555(Pattern16(100, 51)));
}

TEST_F(PresenterTest, Presenter16OddWidthConvertsAtThePrimarysPitch) {
    Presenter16 p;
    PresenterDesc desc = Desc(797, 600, 16);
    ASSERT_EQ(p.Init(&desc), 0);
    // Without conversion mode the test would pass through another path and prove nothing about the
    // pitch used for converting.
    ASSERT_EQ(p.GetPresentMode(), 32);
    FillPrimary16(p);
    ASSERT_EQ(p.PresentAll(), 0);
    ExpectFrame(Rect{0, 0, 797, 600}, [](int32_t x, int32_t y) { return From555(Pattern16(x, y)); });
}

TEST_F(PresenterTest, Presenter16FollowsTheDesktopDepth) {
    // Has to come before Init for the presenter to start in direct mode, without a conversion
    // buffer.
    SetDesktopBits(16);
    Presenter16 p;
    PresenterDesc desc = Desc(800, 600, 16);
    ASSERT_EQ(p.Init(&desc), 0);
    EXPECT_EQ(p.GetPresentMode(), 16);
    EXPECT_EQ(p.GetConversionBuffer(), nullptr);
    FillPrimary16(p);
    const uint32_t before = platform::headless::PresentCount();
    ASSERT_EQ(p.PresentAll(), 0);
    EXPECT_EQ(platform::headless::PresentCount(), before + 1);

    // The primary isn't refilled after the switch: OnPaint alone must notice the new depth, create
    // the buffer and convert the picture already drawn.
    SetDesktopBits(32);
    EXPECT_EQ(p.OnPaint(), 0);
    EXPECT_EQ(p.GetPresentMode(), 32);
    ExpectFrame(Rect{0, 0, 800, 600}, [](int32_t x, int32_t y) { return From555(Pattern16(x, y)); });
    const platform::Dib* buffer = p.GetConversionBuffer();
    ASSERT_NE(buffer, nullptr);

    SetDesktopBits(16);
    EXPECT_EQ(p.OnPaint(), 0);
    EXPECT_EQ(p.GetPresentMode(), 16);
    // The buffer stays for the next switch.
    EXPECT_EQ(p.GetConversionBuffer(), buffer);
    // A depth below 16 doesn't call for conversion either, so the mode stays 16.
    SetDesktopBits(8);
    EXPECT_EQ(p.SyncDesktopDepth(), 0);
    EXPECT_EQ(p.GetPresentMode(), 16);
}

TEST_F(PresenterTest, NoWindowMeansNothingToPresentTo) {
    Presenter32 p;
    PresenterDesc desc = Desc();
    desc.window = 0;
    // Init's result is left unchecked; what matters is that presenting afterwards reports 23, the
    // code also seen after Term.
    p.Init(&desc);
    EXPECT_EQ(p.Present(nullptr), 23);
    Presenter16 p16;
    p16.Init(&desc);
    EXPECT_EQ(p16.GetPresentMode(), 16); // no conversion buffer without a window
    EXPECT_EQ(p16.Present(nullptr), 23);
    EXPECT_EQ(p16.CreateConversionBuffer(), 20);
}

} // namespace
