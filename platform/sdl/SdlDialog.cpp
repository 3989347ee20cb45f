#include "platform/DialogCore.h"

namespace platform {

namespace {

// Dialogs are not shown on this backend yet: they are refused, and the game runs
// without them.
class RefusingView final : public detail::DialogView {
public:
    bool Create(detail::DialogState&) override { return false; }
    void Destroy(detail::DialogState&) override {}
    void Changed(detail::DialogState&) override {}
    void Placed(detail::DialogState&) override {}
};

} // namespace

detail::DialogView& detail::SdlDialogView()
{
    static RefusingView* view = new RefusingView;
    return *view;
}

} // namespace platform
