/*
 * Turns a definition text into scrambled binary records and reads such records back into
 * fixed-size tables for the lookups and the animation starters. Load compiles the text if the mode
 * asks for it, then decodes the .dat file into stream and lets Parse fill the tables. Compile and
 * ParseImage mirror each other: a record is a tag and its payload with no length, so a payload
 * must be changed in both. Group records set a current group that later mouth and full-animation
 * records join, which makes record order part of the format. Aliases go to the scenario instead of
 * a table here.
 */
#include "script/DefineData.h"

#include <cstring>

#include "platform/FileSystem.h"
#include "platform/Sjis.h"
#include "script/Scenario.h"
#include "script/ScriptCompiler.h"

namespace {

DefineDataServices g_NoDefineServices;

constexpr size_t kDefineBufferSize = 3000000;
constexpr int kTokenSize = 999;

// Lead bytes of Shift-JIS. The gap from 0xA0 to 0xDF is left out because half-width katakana there
// are single bytes.
bool IsLead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || c >= 0xE0; }

// Length of the longest prefix of s that fits `room` bytes without splitting a
// double-byte character.
size_t CutLength(const char* s, size_t len, size_t room)
{
    size_t n = 0;
    while (n < len && n < room) {
        // A lead byte at the very end of s counts as one byte. For 'a' plus one double-byte
        // character, room 3 keeps all three bytes, while room 2 stops at 1 because 1 + 2 is too
        // much.
        size_t w = IsLead(uint8_t(s[n])) && n + 1 < len ? 2 : 1;
        if (n + w > room)
            break;
        n += w;
    }
    return n;
}

void CopyField(char* dst, size_t field, const std::string& s)
{
    // One byte is held back for the NUL, so field must be at least 1. The rest of the field is
    // zeroed, which leaves nothing of a longer earlier string behind.
    size_t n = CutLength(s.data(), s.size(), field - 1);
    std::memcpy(dst, s.data(), n);
    std::memset(dst + n, 0, field - n);
}

bool Same(const char* a, const char* b) { return platform::CompareNoCase(a, b) == 0; }

// Collects the image in memory. Once a write would pass the limit, overflow stays set and later
// writes are dropped too, even small ones that would fit, so nothing follows a gap. Compile can
// therefore test the flag once at the end.
struct Writer {
    std::vector<uint8_t> out;
    bool overflow = false;
    void Bytes(const void* p, size_t n)
    {
        if (overflow || out.size() + n > kDefineBufferSize) {
            overflow = true;
            return;
        }
        const uint8_t* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
    void I32(int32_t v)
    {
        // Low byte first, as Reader::I32 expects: 0x01020304 is stored as 04 03 02 01.
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(uint32_t(v) >> 24)};
        Bytes(b, 4);
    }
    // The NUL goes along as the end mark that Reader::Str looks for; an empty string takes one
    // byte.
    void Str(const std::string& s) { Bytes(s.c_str(), s.size() + 1); }
};

// Every read keeps pos at or below size, so size - pos cannot wrap round. I32 and Raw leave pos
// and the output alone when too few bytes remain.
struct Reader {
    const uint8_t* d;
    size_t size, pos = 0;
    bool I32(int32_t& v)
    {
        if (size - pos < 4)
            return false;
        v = int32_t(uint32_t(d[pos]) | uint32_t(d[pos + 1]) << 8 | uint32_t(d[pos + 2]) << 16 | uint32_t(d[pos + 3]) << 24);
        pos += 4;
        return true;
    }
    // A string without its NUL ends at the end of the image.
    std::string Str()
    {
        const void* nul = std::memchr(d + pos, 0, size - pos);
        size_t len = nul ? size_t(static_cast<const uint8_t*>(nul) - (d + pos)) : size - pos;
        std::string s(reinterpret_cast<const char*>(d + pos), len);
        pos += nul ? len + 1 : len;
        return s;
    }
    bool Raw(void* p, size_t n)
    {
        if (size - pos < n)
            return false;
        std::memcpy(p, d + pos, n);
        pos += n;
        return true;
    }
};

// A raw record may fill its text fields to the last byte; the end marks have to be set before the
// names are compared or copied as C strings.
void TerminateRecord(AnimeRecord& r)
{
    r.name[sizeof r.name - 1] = 0;
    r.group[sizeof r.group - 1] = 0;
}

// "@g" becomes CR LF, outside double-byte characters only.
std::string ExpandLineBreaks(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // The second byte of a double-byte character can be 0x40, the code of '@', so both bytes
        // are copied together and never tested for the mark. Two bytes replace two, so the text
        // keeps its length.
        if (IsLead(uint8_t(s[i])) && i + 1 < s.size()) {
            out += s[i];
            out += s[++i];
        } else if (s[i] == '@' && i + 1 < s.size() && s[i + 1] == 'g') {
            out += "\r\n";
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

DefineData::DefineData()
    : cgNames(kDefineCgCount), mepachi(kDefineAnimeCount), kuti(kDefineAnimeCount), full(kDefineAnimeCount),
      kutiGroups(kDefineKutiGroups), fullGroups(kDefineFullGroups), captions(kDefineCaptions),
      flowPositions(kDefineFlowEntries), flowTexts(kDefineFlowEntries)
{
    // A default object in place of null lets Load and the animation starters call services without
    // a check; SetServices keeps to the same rule.
    services = &g_NoDefineServices;
    systemParts = {".", ".."};
    ClearTables();
}

DefineData::~DefineData() = default;

void DefineData::SetServices(DefineDataServices* s)
{
    services = s ? s : &g_NoDefineServices;
}

void DefineData::ClearTables()
{
    // The names are std::string objects and are cleared one by one, while the record tables below
    // are zeroed as bytes and keep their size.
    for (auto& n : cgNames) n.clear();
    cgCount = mepachiCount = kutiCount = fullCount = captionCount = 0;
    std::memset(static_cast<void*>(mepachi.data()), 0, mepachi.size() * sizeof(AnimeRecord));
    std::memset(static_cast<void*>(kuti.data()), 0, kuti.size() * sizeof(AnimeRecord));
    std::memset(static_cast<void*>(full.data()), 0, full.size() * sizeof(AnimeRecord));
    std::memset(static_cast<void*>(kutiGroups.data()), 0, kutiGroups.size() * sizeof(KutiGroup));
    std::memset(static_cast<void*>(fullGroups.data()), 0, fullGroups.size() * sizeof(FullGroup));
    std::memset(static_cast<void*>(captions.data()), 0, captions.size() * sizeof(MemoryTextPair));
    std::memset(static_cast<void*>(flowPositions.data()), 0, flowPositions.size() * sizeof(FlowPosition));
    std::memset(static_cast<void*>(flowTexts.data()), 0, flowTexts.size() * sizeof(FlowText));
    std::memset(systemMessages, 0, sizeof systemMessages);
    timing = {};
    // Records that come before the first group record join group 0, which matches the starting
    // groups in Compile.
    currentKutiGroup = currentFullGroup = 0;
    language = debugCgList = 0;
}

void DefineData::Warn(const std::string& message)
{
    // Uses the scenario set on this object, or the global one without it. The reader's line is
    // reported one higher: 41 appears as Line:42.
    Scenario& sc = scenario ? *scenario : g_Scenario;
    sc.WriteCompileLog("WARNING : " + message + "(Line:" + std::to_string(reader.GetLine() + 1) + ")", false);
}

int DefineData::Load(const char* name, int mode)
{
    // Cleared for each load, so a caller sees the reason of this call and not of an earlier one.
    loadStop = LoadStop::None;
    if (!name || !*name) {
        loadStop = LoadStop::ProgramMissing;
        return 0;
    }
    std::string folder = services->ProgramFolder();
    std::string source = folder + name + ".txt";
    std::string file = folder + name + ".dat";
    // A return of 0 means the text was read. Without a text the mode has no effect and the
    // existing .dat is used.
    if (reader.Load(source.c_str()) == 0) {
        if (mode == 2 || mode == 3) {
            // A failed compile ends the load before the tables are touched.
            if (!Compile()) {
                loadStop = LoadStop::CompileFailed;
                return 0;
            }
            stream.FreeBuffer();
        } else if (mode == 4) {
            // Mode 4 compiles and stops: it returns 0 even on success, and loadStop tells the two
            // outcomes apart.
            loadStop = Compile() ? LoadStop::AsAsked : LoadStop::CompileFailed;
            stream.FreeBuffer();
            return 0;
        }
    }
    MemoryStream scrambled;
    // Parse runs only after both the file and the decoding succeed. Otherwise the tables keep
    // their contents, and the result is still 1.
    if (scrambled.LoadFromFile(file.c_str(), 0) == 0 && scrambler.DecodeFile(&scrambled, &stream) == 0)
        Parse();
    return 1;
}

// Reads keyword after keyword, checks limits and writes records; the tables are left to the later
// parse. Bad entries are dropped with a warning and do not fail the compile. The result is 0 for
// too much data, a failed encoding or a failed save.
int DefineData::Compile()
{
    Scenario& sc = scenario ? *scenario : g_Scenario;
    // The parse registers the file's aliases; those of the compile are given back so
    // the table does not hold them twice.
    const int aliasesBefore = sc.aliasCount;
    Writer w;
    // One byte more than the reader's bound, so the NUL stored at kTokenSize stays inside the
    // buffer.
    std::vector<char> buf(kTokenSize + 1);
    char* tok = buf.data();
    bool ended = false;
    auto next = [&]() -> std::string {
        tok[0] = 0;
        tok[kTokenSize] = 0;
        // The end of the text, or a NUL byte, which the reader does not pass.
        if (reader.NextTokenBounded(tok, kTokenSize) != 0) {
            ended = true;
            return std::string();
        }
        std::string s(tok, strnlen(tok, kTokenSize));
        // A token of exactly 999 bytes cannot be told from a cut longer one, so it is reported as
        // well.
        if (s.size() >= size_t(kTokenSize))
            Warn("token of " + std::to_string(kTokenSize) + " bytes or more cut");
        return s;
    };
    std::vector<char> nbuf(kTokenSize + 1);
    // Numbers get their own buffer and leave the last token alone. Values from 2147483648 up turn
    // negative in the cast, which the n < 0 checks then catch.
    auto num = [&]() -> int32_t { return int32_t(reader.ReadUInt(nbuf.data(), kTokenSize)); };
    // The field size includes the NUL: a 120-byte field keeps at most 119 bytes, or 118 if a
    // double-byte character would cross the end. The records written thus fit the tables they are
    // read into.
    auto cut = [&](const std::string& s, size_t field, const char* what) {
        if (s.size() >= field)
            Warn(std::string(what) + " longer than " + std::to_string(field - 1) + " bytes cut");
        return s.substr(0, CutLength(s.data(), s.size(), field - 1));
    };

    // These counters repeat the table limits the parse applies, so what would not fit is reported
    // here.
    int cgNumber = 0, mepachiN = 0, kutiN = 0, fullN = 0;
    int kutiGroup = 0, fullGroup = 0;
    std::vector<int> kutiMembers(kDefineKutiGroups, 0), fullMembers(kDefineFullGroups, 0);
    std::vector<std::string> kutiNames(kDefineKutiGroups), fullNames(kDefineFullGroups);
    int systemPartsAdded = 0;

    auto anime = [&](AnimeRecord& r, const std::string& name) {
        // Fields a keyword does not set, such as the mask position without alpha, are written as
        // zero and not as leftover stack bytes.
        std::memset(&r, 0, sizeof r);
        CopyField(r.name, sizeof r.name, name);
    };

    // Each branch reads all its operands before it checks them. A dropped entry therefore leaves
    // no operands behind that the next round would take for keywords.
    for (;;) {
        std::string k = next();
        if (ended)
            break;
        const char* kw = k.c_str();
        auto is = [&](const char* a, const char* b) { return Same(kw, a) || (b && Same(kw, b)); };
        if (is("FlagCGNameSet", "FCGNS")) {
            std::string name = next();
            if (cgNumber >= kDefineCgCount) {
                Warn("CG number " + std::to_string(cgNumber) + " beyond 599 dropped");
            } else {
                w.I32(kDefineTagCgName);
                w.I32(cgNumber);
                w.Str(name);
            }
            // CG numbers follow from the order in the text. Dropped names are counted too, so each
            // warning shows its own number.
            ++cgNumber;
        } else if (is("SetMepachi", "SMPC") || is("SetKutiAnime", "SKA")) {
            bool mouth = is("SetKutiAnime", "SKA");
            AnimeRecord r;
            anime(r, cut(next(), sizeof r.name, "sprite name"));
            r.srcX = num(); r.srcY = num(); r.width = num(); r.height = num();
            r.offsetX = num(); r.offsetY = num();
            // A reference, so the increment below counts in the list this keyword belongs to.
            int& n = mouth ? kutiN : mepachiN;
            if (n >= kDefineAnimeCount) {
                Warn("more than 300 sprite records: dropped");
            } else if (mouth && (kutiGroup < 0 || kutiMembers[kutiGroup] >= kDefineGroupMembers)) {
                Warn("mouth record outside a mouth group of at most 50 members: dropped");
            } else {
                if (mouth) {
                    CopyField(r.group, sizeof r.group, kutiNames[kutiGroup]);
                    ++kutiMembers[kutiGroup];
                }
                ++n;
                w.I32(mouth ? kDefineTagKutiAnime : kDefineTagMepachi);
                w.Bytes(&r, sizeof r);
            }
        } else if (is("SetMepachiTime", "SMTIME")) {
            // Declarators in one declaration are evaluated from left to right, so the values
            // arrive in text order. As arguments of a single call their order would be open.
            int32_t a = num(), b = num(), c = num();
            w.I32(kDefineTagMepachiTime);
            w.I32(a); w.I32(b); w.I32(c);
        } else if (is("DebugCgList", "DCL")) {
            w.I32(kDefineTagDebugCgList);
        } else if (is("SetLanguage", nullptr)) {
            int32_t v = num();
            w.I32(kDefineTagLanguage);
            w.I32(v);
        } else if (is("SetKutiGroup", "SKG") || is("SetFullGroup", "SFG")) {
            bool mouth = is("SetKutiGroup", "SKG");
            int32_t g = num();
            std::string name = cut(next(), mouth ? 120 : 260, "group name");
            int limit = mouth ? kDefineKutiGroups : kDefineFullGroups;
            int& current = mouth ? kutiGroup : fullGroup;
            if (g < 0 || g >= limit) {
                // Printed as unsigned, since a large number has turned negative: -1 appears as
                // 4294967295.
                Warn("group number " + std::to_string(uint32_t(g)) + " beyond the groups: dropped");
                // The records that follow are then dropped with warnings of their own and do not
                // slip into the group before.
                current = -1;
            } else {
                current = g;
                (mouth ? kutiNames : fullNames)[g] = name;
                w.I32(mouth ? kDefineTagKutiGroup : kDefineTagFullGroup);
                w.I32(g);
                w.Str(name);
            }
        } else if (is("SetFullAnime", "SFA") || is("SetFullAnimeAlpha", "SFAA")) {
            bool alpha = is("SetFullAnimeAlpha", "SFAA");
            AnimeRecord r;
            // A full record takes its name from the current group and not from the text, so the
            // group has to be named before its records.
            anime(r, fullGroup >= 0 ? fullNames[fullGroup] : std::string());
            r.srcX = num(); r.srcY = num(); r.width = num(); r.height = num();
            r.offsetX = num(); r.offsetY = num();
            // The text gives the frame count after the three times, unlike the field order in the
            // record.
            r.frameMs = num(); r.repeatMs = num(); r.randomMs = num(); r.frames = num();
            if (alpha) {
                r.maskX = num();
                r.maskY = num();
            }
            if (fullN >= kDefineAnimeCount) {
                Warn("more than 300 full-animation records: dropped");
            } else if (fullGroup < 0 || fullMembers[fullGroup] >= kDefineGroupMembers) {
                Warn("full-animation record outside a group of at most 50 members: dropped");
            } else {
                // Just a warning: the record is still written as long as the group has fewer than
                // its 50 members.
                if (fullMembers[fullGroup] >= kDefineFullSlots)
                    Warn("full-animation group of more than 10 records: the overlay shows 10");
                ++fullMembers[fullGroup];
                ++fullN;
                w.I32(kDefineTagFullAnime);
                w.Bytes(&r, sizeof r);
            }
        } else if (is("Alias", nullptr)) {
            std::string name = cut(next(), 40, "alias name");
            std::string value = cut(next(), 10, "alias value");
            // Registered in the live table during the compile, so that the limit and the duplicate
            // check see the aliases already there. The additions are taken out again after the
            // loop.
            int index = sc.AddAlias(name.c_str(), value.c_str());
            if (index < 0) {
                // The loader could not register it either.
                Warn("more than 200 aliases: \"" + name + "\" dropped");
            } else {
                // Zeroed first; cut leaves at most 39 and 9 bytes, so both parts end in a NUL at
                // fixed places, the value at byte 40.
                uint8_t rec[50] = {};
                std::memcpy(rec, name.data(), name.size());
                std::memcpy(rec + 40, value.data(), value.size());
                w.I32(kDefineTagAlias);
                w.Bytes(rec, sizeof rec);
                ScriptCompiler::CheckAliasDuplicates(sc, index);
            }
        } else if (is("MemoryText", nullptr)) {
            int32_t n = num();
            std::string a = cut(next(), 400, "caption"), b = cut(next(), 400, "caption");
            if (n < 0 || n >= kDefineCaptions) {
                Warn("caption number " + std::to_string(uint32_t(n)) + " beyond 99: dropped");
            } else {
                w.I32(kDefineTagMemoryText);
                w.I32(n); w.Str(a); w.Str(b);
            }
        } else if (is("SystemPartsFile", nullptr)) {
            std::string name = cut(next(), 260, "file name");
            if (systemParts.size() >= size_t(kDefineSystemParts))
                Warn("more than 100 system parts files: dropped");
            else {
                // No record is written for these names. They go straight into systemParts, which
                // ClearTables leaves alone, so they outlast the parse that follows.
                systemParts.push_back(name);
                ++systemPartsAdded;
            }
        } else if (is("SystemMessage", nullptr)) {
            int32_t n = num();
            std::string t = cut(next(), kDefineSystemMessageSize, "system message");
            if (n < 0 || n >= kDefineSystemMessages) {
                Warn("system message number " + std::to_string(uint32_t(n)) + " beyond 9: dropped");
            } else {
                w.I32(kDefineTagSystemMessage);
                w.I32(n); w.Str(t);
            }
        } else if (is("FlowXYSet", nullptr)) {
            int32_t n = num(), x = num(), y = num(), kind = num();
            if (n < 0 || n >= kDefineFlowEntries) {
                Warn("flow entry " + std::to_string(uint32_t(n)) + " beyond 499: dropped");
            } else {
                w.I32(kDefineTagFlowXY);
                w.I32(n); w.I32(x); w.I32(y); w.I32(kind);
            }
        } else if (is("FlowTextSet", nullptr)) {
            int32_t n = num();
            std::string a = cut(next(), 80, "flow text"), b = cut(next(), 300, "flow text"), c = cut(next(), 81, "flow text");
            if (n < 0 || n >= kDefineFlowEntries) {
                Warn("flow entry " + std::to_string(uint32_t(n)) + " beyond 499: dropped");
            } else {
                w.I32(kDefineTagFlowText);
                w.I32(n); w.Str(a); w.Str(b); w.Str(c);
            }
        }
        // Any other token is skipped.
    }

    // Runs before the returns below, so a failed compile gives its aliases back as well. With 12
    // aliases before and 20 now, entries 12 to 19 are emptied and the count returns to 12.
    for (int i = aliasesBefore; i < sc.aliasCount; ++i)
        sc.aliases[i] = AliasEntry{};
    sc.aliasCount = aliasesBefore;

    if (w.overflow) {
        Warn("definitions beyond 3,000,000 bytes: not written");
        return 0;
    }
    MemoryStream plain;
    plain.SetBufferSize(int32_t(w.out.size()));
    // An empty vector may have no data pointer to copy from.
    if (!w.out.empty())
        std::memcpy(plain.GetBuffer(), w.out.data(), w.out.size());
    MemoryStream out;
    // No records is a valid file: one scrambled block of nothing.
    if (scrambler.EncodeFile(&plain, &out) != 0)
        return 0;
    return out.SaveToFile("tovu_define.dat", 0) == 0 ? 1 : 0;
}

int DefineData::Parse()
{
    // With nothing in the stream the tables are emptied, which counts as a successful parse of no
    // records.
    if (stream.GetBufferSize() <= 0) {
        ClearTables();
        return 1;
    }
    return ParseImage(reinterpret_cast<const uint8_t*>(stream.GetBuffer()), size_t(stream.GetBufferSize()));
}

// What a damaged file holds beyond the tables is skipped; a truncated record ends
// the parse.
int DefineData::ParseImage(const uint8_t* data, size_t size)
{
    // Cleared first, so a file that breaks off leaves the records read up to there and nothing of
    // an earlier load.
    ClearTables();
    Scenario& sc = scenario ? *scenario : g_Scenario;
    Reader r{data, data ? size : 0};
    int32_t tag;
    // Records carry no length, so each case has to consume its whole payload even if the index is
    // out of range; otherwise the next tag would be read from the middle of a record.
    while (r.pos < r.size && r.I32(tag)) {
        int32_t n = 0;
        switch (tag) {
        case kDefineTagCgName: {
            if (!r.I32(n)) return 1;
            std::string s = r.Str();
            if (n >= 0 && n < kDefineCgCount && cgCount < kDefineCgCount) {
                cgNames[n] = s;
                ++cgCount;
            }
            break;
        }
        case kDefineTagMepachi: case kDefineTagKutiAnime: case kDefineTagFullAnime: {
            AnimeRecord rec;
            // Copied as raw bytes, so the layout of AnimeRecord is part of the file format.
            if (!r.Raw(&rec, sizeof rec)) return 1;
            TerminateRecord(rec);
            if (tag == kDefineTagMepachi) {
                if (mepachiCount < kDefineAnimeCount) mepachi[mepachiCount++] = rec;
            } else if (tag == kDefineTagKutiAnime) {
                // Leaves the switch only; the record is already consumed and the parse goes on
                // with the next tag.
                if (kutiCount >= kDefineAnimeCount) break;
                kuti[kutiCount++] = rec;
                // With an invalid current group the mouth record is still kept and can be found by
                // name, but no group lists it.
                if (currentKutiGroup >= 0) {
                    KutiGroup& g = kutiGroups[currentKutiGroup];
                    if (g.count < kDefineGroupMembers) CopyField(g.members[g.count++], 260, rec.name);
                }
            } else {
                // Unlike mouth records, full records without a valid group are dropped, because
                // their key is a place within a group.
                if (fullCount >= kDefineAnimeCount || currentFullGroup < 0) break;
                FullGroup& g = fullGroups[currentFullGroup];
                if (g.count >= kDefineGroupMembers) break;
                // Taken before the count goes up: the third record of a group gets key 2.
                // FindFullAnime looks it up by this key and the group's name.
                rec.key = g.count;
                CopyField(g.members[g.count++], 260, rec.name);
                full[fullCount++] = rec;
            }
            break;
        }
        case kDefineTagMepachiTime:
            // Compile writes three 4-byte numbers here, so timing has to keep that size and order.
            if (!r.Raw(&timing, sizeof timing)) return 1;
            break;
        case kDefineTagDebugCgList: debugCgList = 1; break;
        case kDefineTagKutiGroup: case kDefineTagFullGroup: {
            if (!r.I32(n)) return 1;
            std::string s = r.Str();
            if (tag == kDefineTagKutiGroup) {
                // An index outside the table becomes -1, which the mouth and full records test
                // before they use it. Naming a group again switches back to it and its members add
                // on.
                currentKutiGroup = n >= 0 && n < kDefineKutiGroups ? n : -1;
                if (currentKutiGroup >= 0) CopyField(kutiGroups[n].name, 120, s);
            } else {
                currentFullGroup = n >= 0 && n < kDefineFullGroups ? n : -1;
                if (currentFullGroup >= 0) CopyField(fullGroups[n].name, 260, s);
            }
            break;
        }
        case kDefineTagLanguage:
            if (!r.I32(language)) return 1;
            break;
        case kDefineTagFlowXY: {
            int32_t v[3];
            if (!r.I32(n)) return 1;
            bool inRange = n >= 0 && n < kDefineFlowEntries;
            // A repeated entry is reported and the first one stays. Its three values are still
            // read below to reach the next tag.
            if (inRange && flowPositions[n].set) {
                std::string text = "\x83t\x83\x8D\x81[\x83V\x83X\x83" "e\x83\x80\x82\xCC\x83t\x83\x89\x83O\x90\xDD\x92\xE8\x82\xAA\x8F" "d\x95\xA1\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB7(FlagNo:" + std::to_string(n) + ")";
                services->MessageBox(text.c_str(), "SYSTEM");
            }
            for (int32_t& x : v)
                if (!r.I32(x)) return 1;
            if (inRange && !flowPositions[n].set) {
                FlowPosition& f = flowPositions[n];
                f.x = v[0];
                f.y = v[1];
                f.kind = v[2];
                // Kinds 0, 1 and 2 become 5, 6 and 7; other values give 0.
                f.derivedKind = v[2] >= 0 && v[2] <= 2 ? 5 + v[2] : 0;
                f.set = 1;
            }
            break;
        }
        case kDefineTagFlowText: {
            if (!r.I32(n)) return 1;
            std::string a = r.Str(), b = r.Str(), c = r.Str();
            if (n >= 0 && n < kDefineFlowEntries) {
                CopyField(flowTexts[n].a, 80, a);
                CopyField(flowTexts[n].b, 300, b);
                CopyField(flowTexts[n].c, 81, c);
            }
            break;
        }
        case kDefineTagAlias: {
            char rec[50];
            if (!r.Raw(rec, sizeof rec)) return 1;
            // The name fills bytes 0 to 39 and the value 40 to 49; ending both here keeps AddAlias
            // from reading past its part.
            rec[39] = 0;
            rec[49] = 0;
            sc.AddAlias(rec, rec + 40);
            break;
        }
        case kDefineTagMemoryText: {
            if (!r.I32(n)) return 1;
            std::string a = r.Str(), b = r.Str();
            if (n >= 0 && n < kDefineCaptions && captionCount < kDefineCaptions) {
                CopyField(captions[n].a, 400, a);
                CopyField(captions[n].b, 400, b);
                ++captionCount;
            }
            break;
        }
        case kDefineTagSystemMessage: {
            if (!r.I32(n)) return 1;
            std::string s = r.Str();
            // Line break marks are expanded before the copy, so the cut applies to the final text.
            if (n >= 0 && n < kDefineSystemMessages)
                CopyField(systemMessages[n], kDefineSystemMessageSize, ExpandLineBreaks(s));
            break;
        }
        default: break;  // no payload
        }
    }
    return 1;
}

int DefineData::FindCgNameIndex(const char* name) const
{
    // Goes through the whole table and not just cgCount entries, because names sit at their CG
    // numbers and may leave gaps. The first match wins, upper and lower case alike.
    for (int i = 0; i < kDefineCgCount; ++i)
        if (!cgNames[i].empty() && Same(cgNames[i].c_str(), name))
            return i;
    return -1;
}

const AnimeRecord* DefineData::FindMepachiAnime(const char* name) const
{
    for (const AnimeRecord& r : mepachi)
        if (r.name[0] && Same(r.name, name))
            return &r;
    return nullptr;
}

const AnimeRecord* DefineData::FindKutiAnime(const char* name) const
{
    for (const AnimeRecord& r : kuti)
        if (r.name[0] && Same(r.name, name))
            return &r;
    return nullptr;
}

const AnimeRecord* DefineData::FindKutiAnimeInGroup(const char* name, const char* group) const
{
    for (const AnimeRecord& r : kuti)
        if (r.name[0] && Same(r.name, name) && Same(r.group, group))
            return &r;
    return nullptr;
}

const AnimeRecord* DefineData::FindFullAnime(int key, const char* name) const
{
    // Stops at fullCount, since a zeroed slot would also match key 0 with an empty name.
    for (int i = 0; i < fullCount; ++i)
        if (full[i].key == key && Same(full[i].name, name))
            return &full[i];
    return nullptr;
}

void DefineData::StartKutiGroup(const char* speaker)
{
    // Comes before the null check, so a call without a speaker resets the mouths and starts none.
    services->ResetKuti();
    if (!speaker)
        return;
    std::string background = services->BackgroundName();
    int slot = 0;
    // Several groups may carry the speaker's name, and all of them are gone through; slot runs on
    // across them, so a later group does not take a slot already used.
    for (const KutiGroup& g : kutiGroups) {
        if (!g.name[0] || !Same(g.name, speaker))
            continue;
        for (int l = 0; l < 20; ++l) {
            std::string layer = services->LayerImageName(l);
            if (layer.empty())
                continue;
            for (int m = 0; m < g.count; ++m) {
                if (!Same(g.members[m], layer.c_str()))
                    continue;
                // The first member that has a record starts the layer's mouth and ends the search,
                // so a group starts at most one for each layer.
                if (const AnimeRecord* r = FindKutiAnime(g.members[m])) {
                    services->StartKuti(l, r, services->LayerX(l));
                    break;
                }
            }
        }
        if (background.empty())
            continue;
        // The background's mouths use numbered slots instead of layers. A slot is taken only when
        // a record is found, and the loop ends once kDefineKutiSlots are in use.
        for (int m = 0; m < g.count && slot < kDefineKutiSlots; ++m)
            if (Same(g.members[m], background.c_str()))
                if (const AnimeRecord* r = FindKutiAnime(g.members[m]))
                    services->StartKutiInGroup(slot++, r->name, 0, speaker);
    }
}

void DefineData::StartFullAnimeGroup(const char* background, Surface* surface)
{
    // Stopped before the name is checked, so an empty background ends the running animations and
    // starts no new ones.
    services->StopFullAnime();
    if (!background || !*background)
        return;
    int slot = 0;
    for (const FullGroup& g : fullGroups) {
        if (g.count < 1 || !Same(g.name, background))
            continue;
        for (int m = 0; m < g.count; ++m) {
            if (!Same(g.members[m], background))
                continue;
            for (int i = 0; i < fullCount && slot < kDefineFullSlots; ++i)
                if (Same(full[i].name, background))
                    services->StartFullAnime(slot++, background, surface, 0);
        }
    }
}

int DefineData::IsSystemPartsFile(const char* name) const
{
    // The constructor puts "." and ".." in the list, so both give 1 even before a definition text
    // has been compiled.
    for (const std::string& s : systemParts)
        if (Same(s.c_str(), name))
            return 1;
    return 0;
}
