/*
 * Turns a text script into a list of timed input events and a separate list of message box
 * answers. Each line is stripped of its comment, split into words and handled either as a box
 * answer or as a time followed by a command. The time of the previous timed line is carried along,
 * both as the base for relative times and as the lower limit for the next. The first bad line
 * stops the parse with a message, and the caller's script is replaced only when the whole text was
 * good.
 */
#include "platform/headless/Script.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "platform/MessageBox.h"
#include "platform/VirtualKeys.h"

namespace platform::headless {

namespace {

constexpr uint64_t kPressHoldMs = 50; // "press" and "click": down, then up this much later
// Largest number a time field may hold, 2^40 ms or nearly 35 years. It also turns away the
// saturated value that ParseInt yields for an overlong number.
constexpr uint64_t kMaxTime = 1ull << 40;

std::string Upper(std::string s)
{
    // The cast is needed because toupper is undefined for negative values other than EOF, which a
    // plain char may hold.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Accepts a word only if all of it is a number, so "12x" fails. A number too large for 64 bits
// comes back as the nearest limit, which the callers' range checks reject.
bool ParseInt(const std::string& s, int64_t* out)
{
    if (s.empty()) return false;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10); // "010" is ten, not octal
    if (*end != '\0') return false;
    *out = v;
    return true;
}

bool ParseButton(const std::string& s, Button* out)
{
    const std::string u = Upper(s);
    if (u == "LEFT") *out = Button::Left;
    else if (u == "RIGHT") *out = Button::Right;
    else if (u == "MIDDLE") *out = Button::Middle;
    else return false;
    return true;
}

// Takes a name with or without "ID" in any case, or a number from 1 to 7: "idyes", "Yes" and "6"
// give the same answer. 0 means not recognised.
int ParseAnswer(const std::string& s)
{
    static const struct {
        const char* name;
        int id;
    } kAnswers[] = {{"OK", IDOK}, {"CANCEL", IDCANCEL}, {"ABORT", IDABORT}, {"RETRY", IDRETRY},
                    {"IGNORE", IDIGNORE}, {"YES", IDYES}, {"NO", IDNO}};
    std::string u = Upper(s);
    if (u.rfind("ID", 0) == 0 && u != "IDLE") u.erase(0, 2);
    for (const auto& a : kAnswers)
        if (u == a.name) return a.id;
    int64_t v = 0;
    if (ParseInt(s, &v) && v >= 1 && v <= 7) return static_cast<int>(v);
    return 0;
}

} // namespace

bool ParseScript(const std::string& text, Script* out, std::string* error)
{
    Script script;
    std::istringstream lines(text);
    std::string line;
    int lineNo = 0;
    uint64_t previous = 0;
    // Returns false so that a caller can write "return fail(...)"; error may be null.
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        // Counted before blank and comment lines are skipped, so messages give the line's place in
        // the text.
        ++lineNo;
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        // Box lines carry no time and leave previous alone; their answers keep script order.
        if (Upper(w[0]) == "BOX") {
            if (w.size() != 2) return fail("box takes one answer");
            const int answer = ParseAnswer(w[1]);
            if (!answer) return fail("unknown box answer '" + w[1] + "'");
            script.boxAnswers.push_back(answer);
            continue;
        }
        // Time: absolute milliseconds since the start, or +N after the previous line.
        const bool relative = w[0][0] == '+';
        int64_t t = 0;
        // A lone "+" fails as an empty number and "+-5" fails as negative, so a relative time
        // cannot go back.
        if (!ParseInt(relative ? w[0].substr(1) : w[0], &t) || t < 0 || static_cast<uint64_t>(t) > kMaxTime)
            return fail("bad time '" + w[0] + "'");
        const uint64_t at = relative ? previous + static_cast<uint64_t>(t) : static_cast<uint64_t>(t);
        if (at < previous) return fail("time goes backwards");
        // Holds the time the line starts, not the release of a press: after "100 press A", a line
        // at "+10" falls at 110, before the release at 150.
        previous = at;
        if (w.size() < 2) return fail("missing command");
        const std::string cmd = Upper(w[1]);
        const size_t argc = w.size() - 2;
        // Indexes without a check, so each command tests argc before it calls arg or point.
        auto arg = [&](size_t i) { return w[2 + i]; };
        InputEvent e;
        e.at = at;
        // Both coordinates must fit in 16 signed bits; the event is changed only when both are
        // good.
        auto point = [&](size_t i, InputEvent* ev) {
            int64_t x = 0, y = 0;
            if (!ParseInt(arg(i), &x) || !ParseInt(arg(i + 1), &y) || x < -32768 || x > 32767 || y < -32768 ||
                y > 32767)
                return false;
            ev->x = static_cast<int32_t>(x);
            ev->y = static_cast<int32_t>(y);
            return true;
        };
        if (cmd == "KEYDOWN" || cmd == "KEYUP" || cmd == "PRESS") {
            if (argc != 1) return fail(cmd + " takes a key");
            e.key = VirtualKeyFromName(arg(0));
            if (!e.key) return fail("unknown key '" + arg(0) + "'");
            // Press shares the KeyDown case; its release below reuses the same event with a new
            // kind and time, so the key matches.
            e.kind = cmd == "KEYUP" ? EventKind::KeyUp : EventKind::KeyDown;
            script.events.push_back(e);
            if (cmd == "PRESS") {
                e.kind = EventKind::KeyUp;
                e.at = at + kPressHoldMs;
                script.events.push_back(e);
            }
        } else if (cmd == "DOWN" || cmd == "UP" || cmd == "CLICK") {
            if (argc != 3 || !ParseButton(arg(0), &e.button) || !point(1, &e))
                return fail(cmd + " takes left|right|middle X Y");
            e.kind = cmd == "UP" ? EventKind::ButtonUp : EventKind::ButtonDown;
            script.events.push_back(e);
            if (cmd == "CLICK") {
                e.kind = EventKind::ButtonUp;
                e.at = at + kPressHoldMs;
                script.events.push_back(e);
            }
        } else if (cmd == "MOVE") {
            if (argc != 2 || !point(0, &e)) return fail("move takes X Y");
            e.kind = EventKind::Move;
            script.events.push_back(e);
        } else if (cmd == "WHEEL") {
            int64_t delta = 0;
            if (argc != 3 || !ParseInt(arg(0), &delta) || delta < -32768 || delta > 32767 || !point(1, &e))
                return fail("wheel takes DELTA X Y");
            e.kind = EventKind::Wheel;
            e.wheelDelta = static_cast<int32_t>(delta);
            script.events.push_back(e);
        } else if (cmd == "FOCUS") {
            // A wrong number of words becomes an empty string and fails the same test as a wrong
            // word.
            const std::string v = argc == 1 ? Upper(arg(0)) : "";
            if (v != "ON" && v != "OFF") return fail("focus takes on|off");
            e.kind = EventKind::Focus;
            e.focus = v == "ON";
            script.events.push_back(e);
        } else if (cmd == "CLOSE") {
            if (argc != 0) return fail("close takes nothing");
            e.kind = EventKind::Close;
            script.events.push_back(e);
        } else {
            return fail("unknown command '" + w[1] + "'");
        }
    }
    // "press" and "click" put their release later than lines that may follow.
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.at < b.at; });
    *out = std::move(script);
    return true;
}

} // namespace platform::headless
