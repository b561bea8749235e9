// Checks the translation tables and the way the sources hand texts to Qt.
//
//   i18n-check <tables folder> <src folder>
//     Every <lang>.json of the folder (data/i18n): UTF-8 without a byte-order
//     mark, one object of texts, the same "{}" and mark-up piece counts in each
//     source and its translation, no key made of placeholders alone; and every
//     text that the sources pass as a literal to the widget text helpers,
//     show_status or i18n::tr is translated by every table.
//
//   i18n-check --lint <src folder>
//     Every direct call of a Qt text setter, of drawText (except on a
//     TranslatingPainter) and of the font measurements, outside the helpers,
//     unless its line says "// untranslated: <why>".
//
// Prints one line per problem, then "N problems"; exits with 1 when N > 0.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "services/i18n.h"
#include "services/i18n_detail.h"
#include "source_scan.h"
#include "util/cp1252.h"
#include "util/json.h"
#include "util/paths.h"
#include "util/text.h"

#include <QRegularExpression>

namespace fs = std::filesystem;
using zelvane::Json;
using zelvane::util::text::q;
namespace i18n = zelvane::services::i18n;

namespace {

class Report {
public:
    void add(const std::string& line) {
        std::printf("%s\n", line.c_str());
        ++problems_;
    }
    int finish() const {
        std::printf("%d problems\n", problems_);
        return problems_ == 0 ? 0 : 1;
    }

private:
    int problems_ = 0;
};

// Sources are matched byte for byte: as Latin-1 every byte is one character,
// so positions in the text are positions in the file.
QString bytes(const std::string& s) {
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

QRegularExpression re(const char* pattern) {
    return QRegularExpression(QString::fromLatin1(pattern));
}

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return std::move(out).str();
}

std::string quoted(const std::string& text) {
    return zelvane::util::json::dump(Json(text), zelvane::util::json::Style::compact(false));
}

std::vector<fs::path> sources_under(const fs::path& root) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto ext = entry.path().extension();
        if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h")) out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The helpers themselves are where the direct calls belong.
bool is_helper(const fs::path& rel) {
    const std::string r = rel.generic_string();
    return r == "ui/kit/i18n_widgets.h" || r == "ui/kit/i18n_widgets.cpp";
}

// ----------------------------------------------------------- coverage ----

// Calls of the services that take something other than an interface text.
const std::set<std::string> NOT_TEXTS = {"current",    "set_language", "data_file", "is_language",
                                         "install_qt", "installed",    "DATA"};

struct Use {
    std::string where;  // file:line of its first use
};

void collect_texts(const fs::path& root, const fs::path& file, std::map<std::string, Use>& texts) {
    const i18n_check::Source src = i18n_check::scan(read_all(file));
    static const QRegularExpression call =
        re(R"((\bi18n::(\w+)\s*(<[^<>()]*>)?|\bshow_status)\s*\()");
    for (auto it = call.globalMatch(bytes(src.code)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.hasCaptured(2) && NOT_TEXTS.count(m.captured(2).toStdString())) continue;
        const std::size_t open = std::size_t(m.capturedEnd(0) - 1);
        const std::size_t close = i18n_check::closing(src.code, open);
        if (close == std::string::npos) continue;
        for (const auto& [b, e] : i18n_check::arguments(src.code, open, close)) {
            for (const std::string& text : i18n_check::literal_texts(src, b, e)) {
                const QString t = q(text);
                if (!std::any_of(t.begin(), t.end(), [](QChar c) { return c.isLetter(); }))
                    continue;
                texts.emplace(text, Use{fs::relative(file, root).generic_string() + ":" +
                                        std::to_string(src.line_of(b))});
            }
        }
    }
}

// -------------------------------------------------------------- tables ----

qsizetype text_pieces(const QString& s) {
    const QStringList parts = i18n::split_markup(s);
    qsizetype n = 0;
    for (qsizetype k = 0; k < parts.size(); k += 2)
        if (!parts[k].isEmpty()) ++n;
    return n;
}

// The file's own faults; false when it cannot be read as a table at all.
bool check_table_file(const std::string& name, const std::string& bytes, Report& report) {
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        report.add(name + ": starts with a byte-order mark");
        return false;
    }
    if (!zelvane::util::cp1252::is_strict_utf8(bytes)) {
        report.add(name + ": not UTF-8");
        return false;
    }
    Json table;
    try {
        table = zelvane::util::json::parse(bytes, name);
    } catch (const std::exception& e) {
        report.add(name + ": not JSON: " + e.what());
        return false;
    }
    if (!table.is_object()) {
        report.add(name + ": not an object of texts");
        return false;
    }
    for (const auto& [key, value] : table.items()) {
        const std::string at = name + ": " + quoted(key) + ": ";
        if (!value.is_string()) {
            report.add(at + "the translation is not a text");
            continue;
        }
        const QString k = q(key);
        if (k.contains(QStringLiteral("{}")) && QString(k).remove(QStringLiteral("{}")).isEmpty())
            report.add(at + "a key of placeholders alone would capture every text");
        const QString v = q(value.get_ref<const std::string&>());
        if (v.isEmpty()) continue;  // not translated yet
        if (i18n::placeholders(k) != i18n::placeholders(v))
            report.add(at + "the translation has " + std::to_string(i18n::placeholders(v)) +
                       " \"{}\", the source " + std::to_string(i18n::placeholders(k)));
        if ((k.contains(u'<') || k.contains(u'&')) && text_pieces(k) != text_pieces(v))
            report.add(at + "the translation has " + std::to_string(text_pieces(v)) +
                       " text pieces between mark-up, the source " +
                       std::to_string(text_pieces(k)));
    }
    return true;
}

int check_tables(const fs::path& tables, const fs::path& src_root) {
    Report report;
    std::map<std::string, Use> texts;
    for (const fs::path& file : sources_under(src_root))
        if (!is_helper(fs::relative(file, src_root))) collect_texts(src_root, file, texts);

    // The lookup reads its tables from a DATA folder: the one being checked.
    const zelvane::util::paths::ScopedDataDir folder(fs::absolute(tables).parent_path());
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(tables))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        const std::string lang = file.stem().string();
        if (!i18n::is_language(lang) || lang == "pt") {
            report.add(name + ": not the table of a language the program translates into");
            continue;
        }
        if (!check_table_file(name, read_all(file), report)) continue;
        const auto table = i18n::_table(lang);
        for (const auto& [text, use] : texts) {
            const QString t = q(text);
            if (!table->exact.contains(t) && i18n::_tr(lang, t) == t)
                report.add(name + ": " + quoted(text) + ": not translated (" + use.where + ")");
        }
    }
    std::printf("%zu tables, %zu texts from the sources\n", files.size(), texts.size());
    return report.finish();
}

// ---------------------------------------------------------------- lint ----

bool marked_untranslated(const QString& line) {
    static const QRegularExpression mark = re(R"(//\s*untranslated:\s*\S)");
    return mark.match(line).hasMatch();
}

int lint(const fs::path& src_root) {
    Report report;
    // Always Qt's text entry points.
    static const QRegularExpression direct =
        re(R"((\.|->|::)\s*(setText|setToolTip|setWindowTitle|setStatusTip|setWhatsThis|)"
           R"(setPlaceholderText|setHtml|setPlainText|setMarkdown|appendPlainText|setTitle|)"
           R"(addSection|setIconText|setInformativeText|setDetailedText|showMessage|)"
           R"(setHorizontalHeaderLabels|setVerticalHeaderLabels|setHeaderLabels|setTabText|)"
           R"(setTabToolTip|setItemText|setCurrentText|findText|addTab|insertTab|addItems|)"
           R"(horizontalAdvance|elidedText|showText)\b)");
    // Names other classes share: a text entry point when given a literal or
    // a translation.
    static const QRegularExpression with_text =
        re(R"((\.|->)\s*(addItem|insertItem|insertItems|addAction|addMenu|addButton)\s*\()"
           R"(|->\s*append\s*\()");
    static const QRegularExpression made =
        re(R"(\b(QLabel|QPushButton|QCheckBox|QRadioButton|QGroupBox|QMenu|QListWidgetItem|)"
           R"(QTableWidgetItem|QAction|QToolButton)\s*(\w+\s*)?[({])");
    static const QRegularExpression draw = re(R"((\w+)?\s*(\.|->|::)\s*drawText\b)");
    static const QRegularExpression painter_var = re(R"(\bTranslatingPainter\s*[&*]?\s*(\w+))");
    static const QRegularExpression translation = re(R"(\btr\s*\()");

    for (const fs::path& file : sources_under(src_root)) {
        const fs::path rel = fs::relative(file, src_root);
        if (is_helper(rel)) continue;
        const i18n_check::Source src = i18n_check::scan(read_all(file));
        std::set<QString> painters;
        for (auto it = painter_var.globalMatch(bytes(src.code)); it.hasNext();)
            painters.insert(it.next().captured(1));

        const QStringList raw_lines = bytes(src.raw).split(u'\n');
        const QStringList code_lines = bytes(src.code).split(u'\n');
        for (qsizetype k = 0; k < raw_lines.size() && k < code_lines.size(); ++k) {
            const QString& code = code_lines[k];
            if (marked_untranslated(raw_lines[k])) continue;
            const std::string at = rel.generic_string() + ":" + std::to_string(k + 1) + ": ";
            QRegularExpressionMatch m = direct.match(code);
            if (m.hasMatch()) {
                report.add(at + m.captured(2).toStdString() + " outside the text helpers");
                continue;
            }
            m = draw.match(code);
            if (m.hasMatch() && !painters.count(m.captured(1))) {
                report.add(at + "drawText on a painter that does not translate");
                continue;
            }
            // A text given on the same line: a literal (its quotes stay in the
            // code view) or a translation.
            const auto gives_text = [&](qsizetype from) {
                const QString tail = code.mid(from);
                return tail.contains(u'"') || translation.match(tail).hasMatch();
            };
            m = with_text.match(code);
            if (m.hasMatch() && gives_text(m.capturedEnd(0))) {
                const QString name = m.hasCaptured(2) ? m.captured(2) : QStringLiteral("append");
                report.add(at + "a text given to Qt's " + name.toStdString() +
                           " outside the text helpers");
                continue;
            }
            m = made.match(code);
            if (m.hasMatch() && gives_text(m.capturedStart(0)))
                report.add(at + m.captured(1).toStdString() +
                           " made with its text outside the text helpers");
        }
    }
    return report.finish();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--lint") return lint(argv[2]);
    if (argc == 3) return check_tables(argv[1], argv[2]);
    std::fprintf(stderr,
                 "usage: i18n-check <tables folder> <src folder>\n"
                 "       i18n-check --lint <src folder>\n");
    return 2;
}
