/*
 * Checks the life of surfaces made by the 16-bit and 32-bit presenters: geometry, locking, device
 * contexts, destruction, re-creation and refused sizes. A test normally initialises a presenter
 * with the fixture's descriptor, asks it for a surface by kind and calls Create before locking.
 * Kind 0 keeps its pixels in plain memory, while kinds 1 and 2 use a DIB. A surface without
 * storage answers a lock with null and last error 26, which several tests use to show that nothing
 * was allocated.
 */
#include <cstring>
#include <memory>
#include <vector>

#include "SurfaceTestSupport.h"
#include "engine/DrawingSurface.h"
#include "engine/MemorySurface16.h"
#include "engine/Rgb555BlendTables.h"
#include "engine/Surface.h"
#include "platform/Dib.h"

namespace {

class SurfaceTest : public HeadlessWindowTest {};

// Pitch is the expected row length in pixels, not bytes. A DIB row of 801 pixels rounds up to 808,
// a memory row stays at 801.
struct GeometryCase {
    bool sixteen;
    int32_t kind;
    int32_t width;
    int32_t pitch;
    uint32_t flags;
};

// Memory pitch = width; DIB rows are padded to 8 pixels.
const GeometryCase kGeometry[] = {
    {true, 0, 1, 1, 0x0001},     {true, 0, 7, 7, 0x0001},     {true, 0, 801, 801, 0x0001},
    {true, 1, 1, 8, 0x1002},     {true, 1, 7, 8, 0x1002},     {true, 1, 8, 8, 0x1002},
    {true, 2, 9, 16, 0x1002},    {true, 1, 801, 808, 0x1002}, {false, 0, 9, 9, 0x0001},
    {false, 0, 801, 801, 0x0001}, {false, 1, 1, 8, 0x1002},   {false, 1, 9, 16, 0x1002},
    {false, 2, 801, 808, 0x1002},
};

TEST_F(SurfaceTest, GeometryFollowsStorageAndFamily) {
    Presenter16 p16;
    Presenter32 p32;
    PresenterDesc desc = Desc();
    ASSERT_EQ(p16.Init(&desc), 0);
    ASSERT_EQ(p32.Init(&desc), 0);
    for (const GeometryCase& c : kGeometry) {
        SCOPED_TRACE(testing::Message() << (c.sixteen ? "16" : "32") << " kind " << c.kind << " width " << c.width);
        // The two presenters are different types, so one branch is cast to the base to give the
        // conditional a common type.
        Presenter& p = c.sixteen ? static_cast<Presenter&>(p16) : p32;
        // The first pass makes a plain surface and the second a drawing surface; both must have
        // the same geometry.
        for (int drawing = 0; drawing < 2; ++drawing) {
            Surface* s = drawing ? p.CreateDrawingSurface(c.kind) : p.CreateSurface(c.kind);
            ASSERT_NE(s, nullptr);
            ASSERT_EQ(s->Create(c.width, 3), 0);
            EXPECT_EQ(s->GetWidth(), c.width);
            EXPECT_EQ(s->GetHeight(), 3);
            EXPECT_EQ(s->GetPitch(), c.pitch);
            EXPECT_EQ(s->GetFlags(), c.flags);
            EXPECT_EQ(s->GetFormat(), c.sixteen ? kPixelFormatRgb555 : kPixelFormatXrgb8888);
            // Byte size includes the row padding: a 16-bit DIB of width 9 has 16 * 3 * 2 = 96
            // bytes.
            EXPECT_EQ(s->GetByteSize(), c.pitch * 3 * (c.sixteen ? 2 : 4));
            EXPECT_EQ(s->GetColourDepth(), c.sixteen ? 15 : 24);
            // New pixels start zeroed, the whole padded block included.
            const uint8_t* px = static_cast<const uint8_t*>(s->LockPixels());
            ASSERT_NE(px, nullptr);
            EXPECT_EQ(std::vector<uint8_t>(px, px + s->GetByteSize()), std::vector<uint8_t>(size_t(s->GetByteSize()), 0));
            EXPECT_EQ(s->UnlockPixels(), 0);
            EXPECT_EQ(p.ReleaseSurface(s), 0);
        }
    }
}

TEST_F(SurfaceTest, UnregisteredSurfaceIsNotCreated) {
    Presenter16 p;
    // Constructed directly rather than through the presenter, so it has no owner serial and Create
    // refuses it with 20.
    MemorySurface16 s(&p);
    EXPECT_EQ(s.GetOwnerSerial(), -1);
    EXPECT_EQ(s.Create(4, 4), 20);
    EXPECT_EQ(s.LockPixels(), nullptr);
    EXPECT_EQ(s.GetLastError(), 26);
    EXPECT_EQ(s.GetFlags(), 0u);
}

TEST_F(SurfaceTest, DestroyClearsAndCreateWorksAgain) {
    Presenter32 p;
    PresenterDesc desc = Desc();
    ASSERT_EQ(p.Init(&desc), 0);
    for (int32_t kind : {0, 1}) {
        Surface* s = p.CreateSurface(kind);
        ASSERT_EQ(s->Create(10, 5), 0);
        EXPECT_EQ(s->Destroy(), 0);
        EXPECT_EQ(s->LockPixels(), nullptr);
        EXPECT_EQ(s->GetLastError(), 26);
        EXPECT_EQ(s->GetWidth(), 0);
        EXPECT_EQ(s->GetHeight(), 0);
        EXPECT_EQ(s->GetPitch(), 0);
        EXPECT_EQ(s->GetFlags(), 0u);
        EXPECT_EQ(s->GetDC(), nullptr);
        ASSERT_EQ(s->Create(3, 2), 0);
        // This lock is still open when the next Create runs, and that call must succeed all the
        // same. Pointers from before it must not be used afterwards.
        EXPECT_NE(s->LockPixels(), nullptr);
        // Creating again without Destroy replaces the storage (ASan sees any leak).
        ASSERT_EQ(s->Create(17, 4), 0);
        // Width 17 rounds up to 24 in a DIB, the next multiple of 8.
        EXPECT_EQ(s->GetPitch(), kind ? 24 : 17);
        EXPECT_NE(s->LockPixels(), nullptr);
    }
}

TEST_F(SurfaceTest, DeviceContextIsBoundToDibPixels) {
    Presenter16 p;
    PresenterDesc desc = Desc();
    ASSERT_EQ(p.Init(&desc), 0);
    Surface* memory = p.CreateSurface(0);
    ASSERT_EQ(memory->Create(5, 5), 0);
    EXPECT_EQ(memory->GetDC(), nullptr);
    // Releasing succeeds even though the memory surface never handed out a context, so callers
    // need not test the kind first.
    EXPECT_EQ(memory->ReleaseDC(), 0);
    DrawingSurface* memoryDrawing = p.CreateDrawingSurface(0);
    ASSERT_EQ(memoryDrawing->Create(5, 5), 0);
    EXPECT_EQ(memoryDrawing->GetDeviceContext(), nullptr);

    DrawingSurface* dib = p.CreateDrawingSurface(2);
    ASSERT_EQ(dib->Create(13, 6), 0);
    platform::Dib* dc = dib->GetDC();
    ASSERT_NE(dc, nullptr);
    // Asking again gives the same object, not a second one.
    EXPECT_EQ(dib->GetDC(), dc);
    EXPECT_EQ(dib->GetDeviceContext(), dc);
    EXPECT_EQ(dib->ReleaseDC(), 0);
    // The context is read after ReleaseDC: releasing does not destroy it while the surface keeps
    // its storage.
    EXPECT_EQ(dc->pixels, dib->LockPixels());
    // The context reports the padded width, 13 rounded up to 16, and its pitch is in bytes, 16 * 2
    // = 32, unlike the surface's pitch in pixels.
    EXPECT_EQ(dc->width, 16);
    EXPECT_EQ(dc->height, 6);
    EXPECT_EQ(dc->pitch, 32);
    EXPECT_EQ(dc->family, platform::DibFamily::Rgb555);
}

TEST_F(SurfaceTest, BadSizesAllocateNothing) {
    Presenter32 p;
    PresenterDesc desc = Desc();
    ASSERT_EQ(p.Init(&desc), 0);
    // Zero and negative sizes give 2 for both storages; sizes too large give 4 for memory and 24
    // for a DIB. 16385 x 1 needs little memory, so the side length itself is limited. 70000 *
    // 70000 is 4900000000, beyond 32 bits, and 0x7FFFFFFF overflows when rounded up to 8.
    struct Case {
        int32_t kind, w, h;
        EngineError code;
    } cases[] = {
        {0, 0, 0, 2},       {0, -1, 5, 2},      {0, 5, -1, 2},        {0, 70000, 70000, 4},
        {0, 16385, 1, 4},   {1, 0, 0, 2},       {1, -1, 5, 2},        {1, 70000, 70000, 24},
        {1, 0x7FFFFFFF, 1, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.w << "x" << c.h);
        Surface* s = p.CreateSurface(c.kind);
        EXPECT_EQ(s->Create(c.w, c.h), c.code);
        EXPECT_EQ(s->LockPixels(), nullptr);
        EXPECT_EQ(s->GetLastError(), 26);
        EXPECT_EQ(s->GetWidth(), 0);
    }
}

TEST_F(SurfaceTest, DibNeedsTheOwnersWindow) {
    Presenter32 p;
    PresenterDesc desc = Desc();
    // Init fails with 21, yet the presenter still hands out surfaces. The window is missed only
    // when a DIB is created, which returns the same 21.
    desc.window = 0;
    // The primary cannot be made without a window; memory surfaces still can.
    EXPECT_EQ(p.Init(&desc), 21);
    Surface* dib = p.CreateSurface(1);
    EXPECT_EQ(dib->Create(4, 4), 21);
    Surface* memory = p.CreateSurface(0);
    EXPECT_EQ(memory->Create(4, 4), 0);
}

TEST_F(SurfaceTest, BlendTablesAreBuiltOnce) {
    // A rebuild writes the same bytes, so the builds are counted.
    Presenter16 p;
    // Init is not called: making a drawing surface is enough to have the tables built.
    DrawingSurface* first = p.CreateDrawingSurface(0);
    ASSERT_NE(first, nullptr);
    // The later count is compared with this one and not with 1, so builds made earlier in the same
    // process do no harm.
    const int32_t built = Rgb555BlendTableBuilds();
    EXPECT_GE(built, 1);
    for (int32_t kind : {0, 1, 2}) ASSERT_NE(p.CreateDrawingSurface(kind), nullptr);
    EXPECT_EQ(Rgb555BlendTableBuilds(), built);
}

} // namespace
