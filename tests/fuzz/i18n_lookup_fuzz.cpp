// Any text shown by the interface may reach the translation lookup: every
// lookup must return, over a table rich in patterns and mark-up, whatever the
// text holds (unpaired surrogates included). A leading "T" makes the rest a
// table file instead, whose preparation must not fail either.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "services/i18n.h"
#include "services/i18n_detail.h"
#include "util/paths.h"

namespace {

namespace fs = std::filesystem;
namespace i18n = zelvane::services::i18n;

constexpr const char* TABLE = R"json({
    "Salvar": "Save",
    "Pronto.": "Ready.",
    "agora": "now",
    "{} de {}": "{} of {}",
    "com {}": "with {}",
    "há {} minutos": "{} minutes ago",
    "{}": "[{}]",
    "{}{}": "{}|{}",
    "{} {} {}": "{} {} {}",
    "{} — {}{}": "{} — {}{}",
    "<b>{}</b> e {}": "<b>{}</b> and {}",
    "<b>Atenção:</b> reinicie o programa": "<b>Warning:</b> restart the program",
    "Tom &amp; Ritmo {}": "Tone &amp; Rhythm {}",
    "Linha {}\nfim {}": "Line {}\nend {}",
    "A\n\nB": "A2\n\nB2",
    "(x) [y] {z} {}?*+": "{} (x)",
    "\u200bZ{}": "z{}",
    "Fim. {}": "End. {}"
})json";

const bool ready = [] {
    const fs::path dir = fs::temp_directory_path() / "zelvane-fuzz-i18n";
    fs::create_directories(dir / "i18n");
    std::ofstream(dir / "i18n" / "en.json", std::ios::binary) << TABLE;
    // For the life of the process.
    static const zelvane::util::paths::ScopedDataDir folder(dir);
    return true;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)ready;
    const char* bytes = reinterpret_cast<const char*>(data);
    if (size > 0 && bytes[0] == 'T') {
        const auto table = i18n::prepare_table(std::string_view(bytes + 1, size - 1));
        (void)i18n::_match("en", QStringLiteral("3 de 4"), table->all);
        return 0;
    }
    // Odd sizes read as UTF-8; even ones as raw UTF-16, lone surrogates and all.
    const QString text = size % 2 == 1
                             ? QString::fromUtf8(bytes, qsizetype(size))
                             : QString(reinterpret_cast<const QChar*>(data), qsizetype(size / 2));
    const QString out = i18n::_tr("en", text);
    (void)out;
    return 0;
}
