/*
 * Trims rectangles and blits to the surfaces they touch. In a blit, a cut at the left or top moves
 * the destination point, the source corner and, in the masked form, the mask point by the same
 * amount; a cut at the right or bottom only pulls in the source rectangle. Extents are recomputed
 * from that rectangle, so each step works on what the earlier ones left.
 */
#include "engine/RectClip.h"

#include <limits>

Rect ClipRectTo(const Rect& rect, int32_t width, int32_t height) {
    Rect r = rect;
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
    if (r.right > width) r.right = width;
    if (r.bottom > height) r.bottom = height;
    return r;
}

Rect ResolveRectTo(const Rect* rect, int32_t width, int32_t height) {
    if (!rect) return Rect{0, 0, width, height};
    return ClipRectTo(*rect, width, height);
}

void ClipBlitArea(BlitClip* c, ClipSize source, ClipSize destination) {
    if (c->y < 0) {
        c->top += -c->y;
        c->y = 0;
    }
    // With y 4, rows 2 to 12 and a destination 10 high, bottom becomes 2 + 10 - 4 = 8, so 6 rows
    // remain. A y beyond the height makes Height() negative.
    if (c->y + c->Height() > destination.height) c->bottom = c->top + destination.height - c->y;
    if (c->x < 0) {
        c->left += -c->x;
        c->x = 0;
    }
    if (c->x + c->Width() > destination.width) c->right = c->left + destination.width - c->x;
    // y and top advance together, so y + Height() is unchanged and the destination limit set above
    // still holds.
    if (c->top < 0) {
        c->y += -c->top;
        c->top = 0;
    }
    if (c->bottom > source.height) c->bottom = source.height;
    if (c->left < 0) {
        c->x += -c->left;
        c->left = 0;
    }
    if (c->right > source.width) c->right = source.width;
}

void ClipMaskedBlitArea(BlitClip* c, ClipSize source, ClipSize destination, ClipSize mask) {
    if (c->y < 0) {
        c->top += -c->y;
        c->maskY += -c->y;
        c->y = 0;
    }
    if (c->y + c->Height() > destination.height) c->bottom = c->top + destination.height - c->y;
    if (c->x < 0) {
        c->left += -c->x;
        c->maskX += -c->x;
        c->x = 0;
    }
    if (c->x + c->Width() > destination.width) c->right = c->left + destination.width - c->x;
    if (c->top < 0) {
        c->y += -c->top;
        c->maskY += -c->top;
        c->top = 0;
    }
    if (c->bottom > source.height) c->bottom = source.height;
    if (c->left < 0) {
        c->x += -c->left;
        c->maskX += -c->left;
        c->left = 0;
    }
    if (c->right > source.width) c->right = source.width;
    if (c->maskY < 0) {
        c->top += -c->maskY;
        c->y += -c->maskY;
        c->maskY = 0;
    }
    if (c->maskY + c->Height() > mask.height) c->bottom = c->top + mask.height - c->maskY;
    if (c->maskX < 0) {
        c->left += -c->maskX;
        c->x += -c->maskX;
        c->maskX = 0;
    }
    if (c->maskX + c->Width() > mask.width) c->right = c->left + mask.width - c->maskX;
}

int32_t ClampToInt32(int64_t v) {
    // Compared before narrowing: 2147483648 gives 2147483647, where a bare cast would turn it
    // negative.
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return int32_t(v);
}
