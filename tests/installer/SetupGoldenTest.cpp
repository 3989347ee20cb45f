// The whole model parsed from a fixture that uses every directive, dumped as text and
// compared with the dump kept beside it.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "InstallerBoxes.h"
#include "installer/SetupController.h"
#include "platform/FileSystem.h"
#include "platform/Sjis.h"

namespace {

// The model holds its text in Shift-JIS; the dump is UTF-8, so the kept file can be read and
// compared in an ordinary editor.
std::string U(std::string_view sjis) { return platform::SjisToUtf8(sjis); }

// Writes the model in a fixed order and spelling. A change to a label, a space or the order here
// changes the dump even when the parser is untouched, and the kept file must then be written anew.
std::string Dump(const SetupController& c) {
    std::ostringstream o;
    o << "state " << c.state << " window " << c.windowWidth << "x" << c.windowHeight << " wide " << c.wide << " reduce "
      << c.reduce << " presetOnly " << c.presetOnly << "\n";
    o << "caption [" << U(c.caption.view()) << "] background [" << U(c.backgroundName.view()) << "]\n";
    o << "start pages " << c.installStartPage << " " << c.uninstallStartPage << "\n";
    o << "filePath [" << U(c.filePath.view()) << "] application [" << U(c.applicationName.view()) << "] exe ["
      << U(c.exeFile.view()) << "] info [" << U(c.infoFile.view()) << "] readme [" << U(c.readmeFile.view())
      << "] setup [" << U(c.setupExe.view()) << "]\n";
    o << "saveFiles";
    // Empty slots are skipped and no index is printed, so the dump shows which names were stored
    // and in what order, but not in which slots.
    for (const auto& f : c.saveFiles)
        if (!f.empty()) o << " [" << U(f.view()) << "]";
    o << " saveFolder [" << U(c.saveFolder.view()) << "] subFolder [" << U(c.installSubFolder.view()) << "]\n";
    o << "discs [" << U(c.discLabels[0].view()) << "] [" << U(c.discLabels[1].view()) << "] [" << U(c.discLabels[2].view())
      << "] demo [" << U(c.demoLabel.view()) << "]\n";
    o << "dx " << c.checkDirectX << " " << c.dxMajor << "." << c.dxMinor;
    for (const auto& p : c.dxInstallerPaths) o << " [" << U(p.view()) << "]";
    o << "\n";
    // Prints the four edges as stored, not a position and a size, with a trailing space so that
    // three of them share a line.
    auto rect = [&](const char* n, const SetupRect& r) {
        o << n << " " << r.left << "," << r.top << "," << r.right << "," << r.bottom << " ";
    };
    rect("menu", c.menuRect);
    rect("pane", c.paneRect);
    rect("help", c.helpRect);
    o << "\n";
    // Hex stays set on a stream until it is changed. Without std::dec here the later ids, lengths
    // and sizes would come out in hex too, a length of 16 as "10".
    o << std::hex << "tint " << c.windowTint << " cursor " << c.cursorColour << std::dec << " colours " << c.selectColour.c_str()
      << " " << c.menuColour.c_str() << " " << c.opTitleColour.c_str() << " " << c.opSelectColour.c_str() << " "
      << c.installColour.c_str() << " " << c.errorColour.c_str() << "\n";
    o << "readmeOption " << c.readmeOption << " firstPreset " << c.firstPreset << "\n";
    // lastText, like the other "last" fields below, is the index of the last entry and not a
    // count: 0 means one entry, and -1 makes the loop run no times.
    for (int32_t i = 0; i <= c.lastText; ++i)
        o << "text " << c.texts[i].id << " " << c.texts[i].length << " [" << U(c.texts[i].text.view()) << "]\n";
    for (int32_t p = 0; p <= c.lastPage; ++p) {
        const SetupPage& g = c.pages[p];
        o << "page " << g.id << " kind " << g.kind << " [" << U(g.title.view()) << "] divide " << g.divide << " next "
          << g.nextPage << "\n";
        for (int32_t i = 0; i <= g.lastItem; ++i) {
            const SetupMenuItem& m = g.items[i];
            o << "  item " << m.action << " " << m.secondPage << " id " << m.textId << " parts " << m.partCounter << " ["
              << U(m.label.view()) << "] [" << U(m.help.view()) << "] [" << U(m.text.view()) << "]\n";
        }
        // The pane text, options and install block are pointers that may be null. A page without
        // one prints no line for it, so a block gained or lost shows as added or missing lines.
        if (g.paneText) o << "  pane [" << U(g.paneText->paneText.view()) << "]\n";
        if (g.options)
            for (int32_t k = 0; k <= g.options->lastOption; ++k) {
                const SetupOption& op = g.options->options[k];
                o << "  option " << op.kind << " on " << op.on << " [" << U(op.label.view()) << "] [" << U(op.yes.view())
                  << "] [" << U(op.no.view()) << "]\n";
            }
        if (g.install) {
            const InstallBlock& b = *g.install;
            o << "  install [" << U(b.title.view()) << "] [" << U(b.subtitle.view()) << "]\n";
            for (int32_t k = 0; k <= b.lastPreset; ++k) {
                o << "  preset [" << U(b.presets[k].name.view()) << "] [" << U(b.presets[k].help.view()) << "]";
                // The component ids of a preset follow on its own line, in stored order, so a
                // reordering shows in the comparison as well.
                for (int32_t id : b.presets[k].components) o << " " << id;
                o << "\n";
            }
            for (int32_t k = 0; k <= b.lastComponent; ++k) {
                const SetupComponent& s = b.components[k];
                o << "  component " << s.id << " size " << s.size << " [" << U(s.name.view()) << "] [" << U(s.help.view())
                  << "] [" << U(s.folder.view()) << "]\n";
            }
        }
    }
    return o.str();
}

TEST(SetupGolden, EveryDirectiveParsesToTheKeptModel) {
    const std::string dir = std::string(VELM_SOURCE_DIR) + "/tests/installer/data/";
    std::string script, golden;
    // The fixture is kept as UTF-8 and turned into Shift-JIS just before loading, the encoding the
    // dump later converts back from.
    ASSERT_TRUE(platform::ReadWholeFile(platform::WindowsPathFromNative(dir + "every_directive.ist"), &script));
    BoxLog boxes;
    // Installed before the load so that a complaint from the parser is recorded instead of shown;
    // the fixture must load without a single box.
    boxes.Install();
    auto c = std::make_unique<SetupController>();
    ASSERT_EQ(c->LoadScriptFromMemory(platform::Utf8ToSjis(script)), 1);
    boxes.Remove();
    EXPECT_TRUE(boxes.entries.empty());
    const std::string dump = Dump(*c);
    const std::string goldenPath = dir + "every_directive.dump";
    // Setting the variable to anything, even to an empty value, rewrites the kept dump. It is then
    // read back and compared with itself, so such a run proves nothing about the parser: look at
    // the difference in the file before keeping it.
    if (std::getenv("VELM_UPDATE_GOLDEN")) platform::WriteWholeFileAtomic(platform::WindowsPathFromNative(goldenPath), dump.data(), dump.size());
    ASSERT_TRUE(platform::ReadWholeFile(platform::WindowsPathFromNative(goldenPath), &golden));
    // One comparison of the whole text, so a single changed field fails the test.
    EXPECT_EQ(dump, golden);
}

}  // namespace
