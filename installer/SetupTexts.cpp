#include "installer/SetupTexts.h"

#include <map>
#include <mutex>

#include "platform/Sjis.h"

const std::string& SJ(std::string_view utf8) {
    // Map nodes never move, so the reference stays valid for the life of the program.
    static std::mutex lock;
    static std::map<std::string, std::string, std::less<>> cache;
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(utf8);
    if (it == cache.end()) it = cache.emplace(std::string(utf8), platform::Utf8ToSjis(utf8)).first;
    return it->second;
}
