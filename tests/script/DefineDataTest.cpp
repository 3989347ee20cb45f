/*
 * Checks the define data on its whole way from source text to lookups. Source lines are compiled
 * into a scrambled file of numbered records, which is decoded and compared with bytes built by
 * hand; images are then parsed into tables and the tables queried. Compiling writes to the current
 * folder while play modes read from the program folder, so a test has to copy the .dat file across
 * before it can load what it compiled. Calls made to the services end up in one ordered log, and
 * some tests compare that log whole.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "ScriptTestSupport.h"
#include "engine/MemoryStream.h"
#include "engine/StreamScrambler.h"
#include "script/DefineData.h"
#include "script/Scenario.h"

namespace {

// The action calls append a line to log, so their order can be compared too. The query calls
// answer from fields the test fills in beforehand.
class RecordingDefineServices : public DefineDataServices {
public:
    std::vector<std::string> log;
    std::string folder, background;
    // Twenty layers with empty image names; a test names only the layer that should match.
    std::vector<std::string> layers = std::vector<std::string>(20);
    void ResetKuti() override { log.push_back("ResetKuti"); }
    void StartKuti(int l, const AnimeRecord* r, int x) override
    {
        log.push_back("StartKuti " + std::to_string(l) + " " + r->name + " " + std::to_string(x));
    }
    void StartKutiInGroup(int i, const char* n, int x, const char* s) override
    {
        // The third argument is left out of the log line, so tests do not pin it.
        log.push_back("StartKutiInGroup " + std::to_string(i) + " " + n + " " + s);
    }
    void StopFullAnime() override { log.push_back("StopFullAnime"); }
    void StartFullAnime(int slot, const char* n, Surface*, int x) override
    {
        log.push_back("StartFullAnime " + std::to_string(slot) + " " + n);
    }
    std::string LayerImageName(int l) override { return layers[l]; }
    // A different value for each layer, so a logged position also proves which layer was asked:
    // layer 3 gives 300.
    int LayerX(int l) override { return 100 * l; }
    std::string BackgroundName() override { return background; }
    std::string ProgramFolder() override { return folder; }
    void MessageBox(const char* t, const char* c) override { log.push_back(std::string("MessageBox ") + t + " | " + c); }
};

// Builds an expected image piece by piece; every method returns the object so that a record reads
// as one chain.
struct Bytes {
    std::vector<uint8_t> v;
    // Low byte first whatever the host's order: 600 becomes 58 02 00 00. The cast to unsigned
    // makes -1 come out as four FF bytes.
    Bytes& I(int32_t x) { for (int i = 0; i < 4; ++i) v.push_back(uint8_t(uint32_t(x) >> (8 * i))); return *this; }
    Bytes& S(const std::string& s) { v.insert(v.end(), s.begin(), s.end()); v.push_back(0); return *this; }
    // Always 512 bytes, the size a record takes in the image, unused tail of the names included.
    Bytes& R(const AnimeRecord& r) { const uint8_t* p = reinterpret_cast<const uint8_t*>(&r); v.insert(v.end(), p, p + 512); return *this; }
    Bytes& Raw(const void* p, size_t n) { const uint8_t* b = static_cast<const uint8_t*>(p); v.insert(v.end(), b, b + n); return *this; }
};

// The numbers fill the int32 fields in declaration order from srcX on, and those not given stay 0.
// With {1, 2, 3, 4, 30, 40, ...} the fifth, maskX, becomes 30.
AnimeRecord Rec(const char* name, const char* group, std::initializer_list<int32_t> fields)
{
    AnimeRecord r;
    // Records are compared as raw bytes, so everything behind the names has to be zero and not
    // leftover stack content.
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.name, name);
    std::strcpy(r.group, group);
    int32_t* f = &r.srcX;
    for (int32_t x : fields) *f++ = x;
    return r;
}

// An empty result can mean an empty file, a failed decode or a file that holds nothing. A test
// that expects the last must also check the file's size.
std::vector<uint8_t> Decode(const std::vector<uint8_t>& file)
{
    MemoryStream in, out;
    in.SetBufferSize(int32_t(file.size()));
    std::memcpy(in.GetBuffer(), file.data(), file.size());
    StreamScrambler s;
    if (file.empty() || s.DecodeFile(&in, &out) != 0) return {};
    const uint8_t* p = reinterpret_cast<const uint8_t*>(out.GetBuffer());
    return std::vector<uint8_t>(p, p + out.GetBufferSize());
}

std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Each test gets two folders carrying its own name, which keeps files of different tests apart and
// shows which folder a file was written to.
class DefineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        programFolder = TestFolder(name + "-program");
        currentFolder = TestFolder(name + "-current");
        svc.folder = programFolder;
        sc = std::make_unique<Scenario>();
        def = std::make_unique<DefineData>();
        def->SetScenario(sc.get());
        def->SetServices(&svc);
    }
    std::string programFolder, currentFolder;
    // Services and scenario are declared before def, so they are destroyed after it and the
    // pointers given to it in SetUp stay valid for its whole life.
    RecordingDefineServices svc;
    std::unique_ptr<Scenario> sc;
    std::unique_ptr<DefineData> def;
};

// The order of lines matters: SKA joins the group opened by the SKG before it, and SFA and SFAA
// join the SFG before them.
const char kEveryKind[] =
    "FlagCGNameSet cg01\r\nFCGNS cg02\r\nSetMepachi eye01 1 2 3 4 5 6\r\nSMTIME 3000 2000 80\r\nDCL\r\n"
    "SetLanguage 2\r\nSKG 1 Hero\r\nSKA mouth01 7 8 9 10 11 12\r\nSFG 4 bg01\r\n"
    "SFA 1 2 3 4 5 6 100 2000 500 8\r\nSFAA 1 2 3 4 5 6 100 2000 500 8 30 40\r\nAlias HERO s4\r\n"
    "MemoryText 3 CapA CapB\r\nSystemPartsFile p_cg\r\nSystemMessage 7 a@gb\r\nFlowXYSet 2 10 20 1\r\n"
    "FlowTextSet 2 t1 t2 t3\r\n";

TEST_F(DefineTest, EveryRecordKindCompilesToThePinnedImage)
{
    WriteAll(programFolder + "tovu_define.txt", Text(kEveryKind));
    InTestFolder cwd(currentFolder);
    ASSERT_EQ(def->reader.Load((programFolder + "tovu_define.txt").c_str()), 0);
    ASSERT_EQ(def->Compile(), 1);
    // An alias record has a fixed 50 bytes: the name from byte 0 and its target from byte 40, both
    // padded with zeros.
    uint8_t alias[50] = {};
    std::memcpy(alias, "HERO", 4);
    std::memcpy(alias + 40, "s4", 2);
    Bytes want;
    // The long and the short command give the same record kind, 2, and the CG numbers 0 and 1 come
    // from the order of the lines.
    want.I(2).I(0).S("cg01").I(2).I(1).S("cg02");
    // The six source numbers are split around two zero fields: 1 to 4 go in front of them, 5 and 6
    // behind.
    want.I(3).R(Rec("eye01", "", {1, 2, 3, 4, 0, 0, 5, 6}));
    want.I(4).I(3000).I(2000).I(80).I(5).I(10).I(2);
    want.I(7).I(1).S("Hero").I(6).R(Rec("mouth01", "Hero", {7, 8, 9, 10, 0, 0, 11, 12}));
    want.I(8).I(4).S("bg01");
    // The last number of SFA, 8, is stored ahead of 100, 2000 and 500. SFAA is stored the same
    // way, but its extra 30 and 40 take the place of the two zeros.
    want.I(9).R(Rec("bg01", "", {1, 2, 3, 4, 0, 0, 5, 6, 8, 100, 2000, 500}));
    want.I(9).R(Rec("bg01", "", {1, 2, 3, 4, 30, 40, 5, 6, 8, 100, 2000, 500}));
    want.I(13).Raw(alias, 50);
    // SystemPartsFile leaves no record between the captions and the message. The "@g" is stored as
    // written and becomes a line break only when parsed.
    want.I(14).I(3).S("CapA").S("CapB").I(15).I(7).S("a@gb").I(11).I(2).I(10).I(20).I(1);
    want.I(12).I(2).S("t1").S("t2").S("t3");
    EXPECT_EQ(Decode(ReadAll(currentFolder + "tovu_define.dat")), want.v);
    EXPECT_FALSE(std::filesystem::exists(programFolder + "tovu_define.dat"));
    // The name is known right after compiling, before any parse, and is matched without regard to
    // case. The name ".." counts as a system part as well.
    EXPECT_EQ(def->IsSystemPartsFile("P_CG"), 1);
    EXPECT_EQ(def->IsSystemPartsFile(".."), 1);
    EXPECT_EQ(sc->aliasCount, 0);  // the parse registers them

    // Parsed back.
    def->stream.SetBufferSize(int32_t(want.v.size()));
    // Parse works on the plain image, so the expected bytes go in without scrambling.
    std::memcpy(def->stream.GetBuffer(), want.v.data(), want.v.size());
    ASSERT_EQ(def->Parse(), 1);
    EXPECT_EQ(def->cgCount, 2);
    EXPECT_EQ(def->FindCgNameIndex("CG02"), 1);
    EXPECT_EQ(def->FindCgNameIndex("cg03"), -1);
    ASSERT_NE(def->FindMepachiAnime("EYE01"), nullptr);
    EXPECT_EQ(def->timing.randomRange, 2000);
    EXPECT_EQ(def->debugCgList, 1);
    EXPECT_EQ(def->language, 2);
    ASSERT_NE(def->FindKutiAnimeInGroup("mouth01", "hero"), nullptr);
    EXPECT_EQ(def->FindKutiAnimeInGroup("mouth01", "other"), nullptr);
    ASSERT_NE(def->FindFullAnime(1, "bg01"), nullptr);
    // The number is the position inside the group: 0 is the SFA record, 1 the SFAA record with its
    // mask at 30.
    EXPECT_EQ(def->FindFullAnime(1, "bg01")->maskX, 30);
    EXPECT_EQ(def->fullGroups[4].count, 2);
    EXPECT_STREQ(def->systemMessages[7], "a\r\nb");
    EXPECT_STREQ(def->captions[3].b, "CapB");
    // Derived from the entry's last number: 1 gives 6 here, while the 0 in the duplicate flow test
    // gives 5.
    EXPECT_EQ(def->flowPositions[2].derivedKind, 6);
    EXPECT_STREQ(def->flowTexts[2].c, "t3");
    EXPECT_STREQ(sc->ResolveAlias("hero"), "s4");
}

TEST_F(DefineTest, LoadByStartMode)
{
    // Mode 4 with a source: compiles into the current folder, logs, and ends.
    std::string src = "Bogus 1 2\r\nFCGNS cg01\r\nSystemMessage 12 x\r\nSetLanguage -5\r\n";
    WriteAll(programFolder + "tovu_define.txt", Text(src));
    {
        InTestFolder cwd(currentFolder);
        // The 0 tells the caller to stop although the compile worked; a null name gives 0 too.
        EXPECT_EQ(def->Load("tovu_define", 4), 0);
        EXPECT_TRUE(std::filesystem::exists(currentFolder + "tovu_define.dat"));
        std::vector<uint8_t> log = ReadAll(currentFolder + "compile.log");
        std::string logText(log.begin(), log.end());
        EXPECT_NE(logText.find("system message number 12"), std::string::npos) << logText;
        EXPECT_FALSE(std::filesystem::exists(programFolder + "compile.log"));
        Bytes want;
        // The unknown command and message number 12 leave no record, so only two of the four lines
        // reach the file.
        want.I(2).I(0).S("cg01").I(10).I(0);  // "-5" reads as 0
        EXPECT_EQ(Decode(ReadAll(currentFolder + "tovu_define.dat")), want.v);
    }
    // Play modes parse the program folder's file and never compile.
    std::filesystem::copy_file(currentFolder + "tovu_define.dat", programFolder + "tovu_define.dat");
    // Removed so that a .dat file found here after a play mode load could only come from a
    // compile.
    std::filesystem::remove(currentFolder + "tovu_define.dat");
    for (int mode : {0, 1, 5, 6}) {
        InTestFolder cwd(currentFolder);
        // A new object for each mode, so that a count of 1 cannot be left over from the mode
        // before.
        DefineData d;
        d.SetServices(&svc);
        d.SetScenario(sc.get());
        EXPECT_EQ(d.Load("tovu_define", mode), 1) << mode;
        EXPECT_EQ(d.cgCount, 1) << mode;
        EXPECT_FALSE(std::filesystem::exists(currentFolder + "tovu_define.dat")) << mode;
    }
    // Without a source, mode 4 goes on to play.
    std::filesystem::remove(programFolder + "tovu_define.txt");
    InTestFolder cwd(currentFolder);
    EXPECT_EQ(def->Load("tovu_define", 4), 1);
    EXPECT_EQ(def->cgCount, 1);
    EXPECT_EQ(def->Load(nullptr, 0), 0);
}

// A source without one record still makes a file (a block of nothing), and play goes on.
TEST_F(DefineTest, ASourceWithoutRecordsCompilesToAnEmptyFile)
{
    WriteAll(programFolder + "tovu_define.txt", Text("// nothing yet\r\nBogus 1\r\n"));
    InTestFolder cwd(currentFolder);
    ASSERT_EQ(def->reader.Load((programFolder + "tovu_define.txt").c_str()), 0);
    ASSERT_EQ(def->Compile(), 1);
    const std::vector<uint8_t> file = ReadAll(currentFolder + "tovu_define.dat");
    // Scrambling adds 20 bytes to the content, so nothing but those remains.
    EXPECT_EQ(file.size(), 20u);
    EXPECT_TRUE(Decode(file).empty());
    std::filesystem::copy_file(currentFolder + "tovu_define.dat", programFolder + "tovu_define.dat");
    DefineData d;
    d.SetServices(&svc);
    d.SetScenario(sc.get());
    EXPECT_EQ(d.Load("tovu_define", 0), 1);
    EXPECT_EQ(d.cgCount, 0);
}

TEST_F(DefineTest, DuplicateFlowEntryKeepsTheFirst)
{
    Bytes img;
    // The second entry for number 3 has other values, which shows which one was kept. The CG
    // record behind it shows that the parse goes on after the message.
    img.I(11).I(3).I(1).I(2).I(0).I(11).I(3).I(7).I(8).I(9).I(2).I(0).S("after");
    def->ParseImage(img.v.data(), img.v.size());
    EXPECT_EQ(def->flowPositions[3].x, 1);
    EXPECT_EQ(def->flowPositions[3].derivedKind, 5);
    ASSERT_EQ(svc.log.size(), 1u);
    // Shift-JIS bytes. The literal is split before "e" and "d" because both are hex digits and
    // would otherwise be read as part of the escape before them.
    EXPECT_EQ(svc.log[0],
              "MessageBox \x83t\x83\x8D\x81[\x83V\x83X\x83" "e\x83\x80\x82\xCC\x83t\x83\x89\x83O\x90\xDD\x92\xE8\x82\xAA\x8F"
              "d\x95\xA1\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB7(FlagNo:3) | SYSTEM");
    EXPECT_EQ(def->FindCgNameIndex("after"), 0);
}

TEST_F(DefineTest, DamagedImagesStayInsideTheTables)
{
    Bytes img;
    // A refused record must still have its string consumed, or the records behind it would be read
    // from the wrong place.
    img.I(2).I(600).S("far").I(2).I(-1).S("neg");        // CG numbers beyond the table
    img.I(7).I(20).S("nogroup");                           // mouth group beyond 20
    img.I(6).R(Rec("lost", "", {}));                       // not a member of any group
    img.I(8).I(4).S(std::string(300, 'b'));                // name cut at its field
    for (int i = 0; i < 12; ++i) img.I(9).R(Rec("bg", "", {}));
    img.I(15).I(10).S("x").I(99).I(14).I(100).S("a").S("b");
    img.I(3).Raw("short", 5);                              // a truncated record ends the parse
    def->ParseImage(img.v.data(), img.v.size());
    EXPECT_EQ(def->cgCount, 0);
    // The record without a group is kept in the overall list, but no group counts it.
    EXPECT_EQ(def->kutiCount, 1);
    EXPECT_EQ(def->kutiGroups[0].count, 0);
    // 300 characters are cut to 259, which leaves room for the closing zero.
    EXPECT_EQ(std::strlen(def->fullGroups[4].name), 259u);
    // A group may hold more than the ten that can run at once; that limit applies when the group
    // is started.
    EXPECT_EQ(def->fullGroups[4].count, 12);
    EXPECT_EQ(def->captionCount, 0);
    EXPECT_EQ(def->mepachiCount, 0);
    // A string without its end: the image's end.
    Bytes tail;
    tail.I(2).I(1);
    tail.v.push_back('z');
    def->ParseImage(tail.v.data(), tail.v.size());
    EXPECT_EQ(def->FindCgNameIndex("z"), 1);
}

TEST_F(DefineTest, GroupStartersDriveTheOverlay)
{
    Bytes img;
    img.I(8).I(4).S("bg01");
    for (int i = 0; i < 12; ++i) img.I(9).R(Rec("bg01", "", {}));
    // "Hero" and "hero" are two groups that one name matches, so a single start can reach members
    // of both.
    img.I(7).I(1).S("Hero").I(6).R(Rec("m_a", "Hero", {})).I(6).R(Rec("m_b", "Hero", {}));
    img.I(7).I(2).S("hero").I(6).R(Rec("m_bg", "hero", {}));
    def->ParseImage(img.v.data(), img.v.size());
    EXPECT_EQ(def->FindFullAnime(11, "bg01")->key, 11);

    def->StartFullAnimeGroup("BG01", nullptr);
    // One stop and ten starts: the records at positions 10 and 11 are left out.
    ASSERT_EQ(svc.log.size(), 11u);  // ten slots at most
    EXPECT_EQ(svc.log[0], "StopFullAnime");
    EXPECT_EQ(svc.log[1], "StartFullAnime 0 BG01");
    EXPECT_EQ(svc.log[10], "StartFullAnime 9 BG01");

    svc.log.clear();
    svc.layers[3] = "m_b";
    svc.background = "m_bg";
    def->StartKutiGroup("HERO");
    // Only images on show are started: m_b on layer 3, at 100 * 3, and m_bg as the background. m_a
    // is on no layer and gets no call.
    const std::vector<std::string> want = {"ResetKuti", "StartKuti 3 m_b 300", "StartKutiInGroup 0 m_bg HERO"};
    EXPECT_EQ(svc.log, want);
}

}  // namespace

namespace {

TEST_F(DefineTest, DuplicateAliasesWarnAndBothAreKept)
{
    WriteAll(programFolder + "tovu_define.txt", Text("Alias Hero s1\r\nAlias HERO s1\r\n"));
    InTestFolder cwd(currentFolder);
    // Mode 3 compiles and then goes on to play, so it gives 1 where mode 4 ends with 0.
    ASSERT_EQ(def->Load("tovu_define", 3), 1);
    std::vector<uint8_t> log = ReadAll(currentFolder + "compile.log");
    std::string text(log.begin(), log.end());
    EXPECT_NE(text.find("WARNING"), std::string::npos);
    // Mode 3 parses the program folder's copy, which does not exist here.
    EXPECT_EQ(sc->aliasCount, 0);
    std::filesystem::copy_file(currentFolder + "tovu_define.dat", programFolder + "tovu_define.dat");
    ASSERT_EQ(def->Load("tovu_define", 0), 1);
    EXPECT_EQ(sc->aliasCount, 2);
}

TEST_F(DefineTest, AliasesPastTheTableAreDroppedWithAWarning)
{
    std::string src;
    for (int i = 0; i < 201; ++i)
        src += "Alias a" + std::to_string(i) + " f" + std::to_string(i) + "\r\n";
    WriteAll(programFolder + "tovu_define.txt", Text(src));
    InTestFolder cwd(currentFolder);
    ASSERT_EQ(def->Load("tovu_define", 3), 1);
    std::vector<uint8_t> log = ReadAll(currentFolder + "compile.log");
    std::string text(log.begin(), log.end());
    EXPECT_NE(text.find("WARNING : more than 200 aliases: \"a200\" dropped(Line:201)"), std::string::npos) << text;
    // The file holds only what the loader can register.
    std::filesystem::copy_file(currentFolder + "tovu_define.dat", programFolder + "tovu_define.dat");
    ASSERT_EQ(def->Load("tovu_define", 0), 1);
    EXPECT_EQ(sc->aliasCount, 200);
    // A name that is no alias resolves to itself; had it been registered, the answer would be
    // "f200".
    EXPECT_STREQ(sc->ResolveAlias("a200"), "a200");
}

}  // namespace
