// Any bytes as the installed-files list beside the install record: read without faults,
// and what was read is written and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "installer/InstallRecordList.h"

namespace {

bool Same(const InstallRecordList& a, const InstallRecordList& b) {
    if (a.folder != b.folder || a.folders != b.folders || a.above != b.above || a.links != b.links) return false;
    if (a.files.size() != b.files.size()) return false;
    for (std::size_t i = 0; i < a.files.size(); ++i)
        if (a.files[i].path != b.files[i].path || a.files[i].size != b.files[i].size ||
            a.files[i].modified != b.files[i].modified)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InstallRecordList list;
    if (!ParseInstallRecordList(std::string_view(reinterpret_cast<const char*>(data), size), &list)) return 0;
    InstallRecordList back;
    if (!ParseInstallRecordList(ComposeInstallRecordList(list), &back) || !Same(list, back)) std::abort();
    return 0;
}
