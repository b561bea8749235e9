# Proves that i18n-check finds faults: writes broken tables and sources into a
# scratch folder and expects one report line for each fault, and none for
# what is sound.
#
#   cmake -DI18N_CHECK=<exe> -DWORK=<scratch dir> -P faults_test.cmake

file(REMOVE_RECURSE "${WORK}")

function(expect_run expect_rc)
  execute_process(COMMAND "${I18N_CHECK}" ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(NOT rc EQUAL ${expect_rc})
    message(FATAL_ERROR "i18n-check ${ARGN} exited with ${rc}, not ${expect_rc}:\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

function(expect_lines)
  foreach(expected ${ARGN})
    string(FIND "${out}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "i18n-check did not report '${expected}':\n${out}")
    endif()
  endforeach()
endfunction()

function(expect_absent)
  foreach(unexpected ${ARGN})
    string(FIND "${out}" "${unexpected}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "i18n-check reported '${unexpected}':\n${out}")
    endif()
  endforeach()
endfunction()

# ------------------------------------------------------------- tables ----
file(WRITE "${WORK}/data/i18n/en.json" [=[{
  "Salvar": "Save",
  "Texto presente": "Present text",
  "Canal {}": "Channel",
  "<b>Um</b> dois": "<b>One</b> two <i>x</i>",
  "{}{}": "{}{}",
  "Número": 3,
  "Ainda não": ""
}]=])
string(ASCII 239 187 191 bom)
file(WRITE "${WORK}/data/i18n/es.json" "${bom}{\"Salvar\": \"Guardar\"}")
file(WRITE "${WORK}/data/i18n/de.json" "{\"Salvar\": ")
file(WRITE "${WORK}/data/i18n/fr.json" "[\"Salvar\"]")
file(WRITE "${WORK}/data/i18n/xx.json" "{}")
file(WRITE "${WORK}/src/ui/x/panel.cpp" [=[
void f(QLabel* label, QComboBox* combo, QStatusBar* bar, const QString& name) {
    i18n::set_text(label, "Salvar");
    i18n::set_text(label, u"Texto ausente"_s);
    i18n::add_items(combo, {QStringLiteral("Texto presente"), "Outro ausente"});
    show_status(bar, "Status "
                     "ausente", 3000);
    i18n::set_text(label, name);  // an expression: not a text of the sources
    i18n::set_text(label, QStringLiteral("Canal %1").arg(2));
    const auto terms = i18n::data_file("legal/termos.html");
    // i18n::set_text(label, "Comentado");
    const char* code = "i18n::tr(\"Dentro de um texto\")";
    i18n::set_title(box, R"(Cru "ausente")");
}
]=])

expect_run(1 "${WORK}/data/i18n" "${WORK}/src")
expect_lines(
  "en.json: \"Canal {}\": the translation has 0 \"{}\", the source 1"
  "en.json: \"<b>Um</b> dois\": the translation has 3 text pieces between mark-up, the source 2"
  "en.json: \"{}{}\": a key of placeholders alone would capture every text"
  "en.json: \"Número\": the translation is not a text"
  "en.json: \"Texto ausente\": not translated (ui/x/panel.cpp:3)"
  "en.json: \"Outro ausente\": not translated (ui/x/panel.cpp:4)"
  "en.json: \"Status ausente\": not translated (ui/x/panel.cpp:5)"
  "en.json: \"Cru \\\"ausente\\\"\": not translated (ui/x/panel.cpp:12)"
  "es.json: starts with a byte-order mark"
  "de.json: not JSON"
  "fr.json: not an object of texts"
  "xx.json: not the table of a language the program translates into"
  "12 problems")
expect_absent("\"Salvar\": not" "Texto presente" "termos" "Comentado" "Dentro de um texto"
  "Canal %1" "Ainda não")

# Sound tables and sources.
file(REMOVE "${WORK}/data/i18n/es.json" "${WORK}/data/i18n/de.json" "${WORK}/data/i18n/fr.json"
  "${WORK}/data/i18n/xx.json")
file(WRITE "${WORK}/data/i18n/en.json" [=[{
  "Salvar": "Save",
  "Texto presente": "Present text",
  "Texto ausente": "Missing text",
  "Outro {}": "Other {}",
  "Status ausente": "Missing status",
  "Cru \"ausente\"": "Raw \"missing\""
}]=])
expect_run(0 "${WORK}/data/i18n" "${WORK}/src")
expect_lines("0 problems")

# --------------------------------------------------------------- lint ----
file(WRITE "${WORK}/src/ui/x/lint.cpp" [=[
void g(QLabel* label, QStatusBar* bar, QComboBox* combo, QWidget* w, const Patch& patch) {
    label->setText(i18n::tr("x"));
    bar->showMessage(text);
    connect(a, &A::b, bar, &QStatusBar::showMessage);
    QPainter p(w);
    p.drawText(0, 0, text);
    TranslatingPainter tp(w);
    tp.drawText(0, 0, text);
    const int width = w->fontMetrics().horizontalAdvance(text);
    combo->addItem("Texto");
    combo->addItem(icon, name);
    list.append("x");
    name_label->setText(patch.name);  // untranslated: the patch's own name
    auto* l = new QLabel("Texto", w);
    // label->setText("in a comment");
    const char* s = "->setText(";
    bar->showMessage(text);  // untranslated:
    auto* m = i18n::make<QLabel>("Texto", w);
}
]=])
expect_run(1 --lint "${WORK}/src")
expect_lines(
  "ui/x/lint.cpp:2: setText outside the text helpers"
  "ui/x/lint.cpp:3: showMessage outside the text helpers"
  "ui/x/lint.cpp:4: showMessage outside the text helpers"
  "ui/x/lint.cpp:6: drawText on a painter that does not translate"
  "ui/x/lint.cpp:9: horizontalAdvance outside the text helpers"
  "ui/x/lint.cpp:10: a text given to Qt's addItem outside the text helpers"
  "ui/x/lint.cpp:14: QLabel made with its text outside the text helpers"
  "ui/x/lint.cpp:17: showMessage outside the text helpers"
  "8 problems")
