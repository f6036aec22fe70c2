/*
 * Keeps an INI file as its list of lines plus each line's own ending, so reads scan those lines
 * for a header and a key, and writes change or insert single lines while every other line stays as
 * it was. The constructor fills the lists. Reads go through findSection, findKey and rawValue.
 * Writes first pass checkNames, so a bad name throws before anything changes. save joins each line
 * with its ending. A read failure is kept in m_readError, and save then throws rather than write
 * the empty line list over the file.
 */
#include "util/IniFile.h"

#include "util/Errors.h"
#include "util/TextCodec.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace velkar {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("velkar::IniFile", text);
}

// Any line whose trimmed text starts with "[" counts as a header, even with no "]". The name is
// the text up to the first "]", or the rest of the line when there is none, then trimmed: "  [
// Main ] x" gives "Main".
bool isHeaderLine(const QString& line, QString* name = nullptr) {
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    if (name) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        *name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
    }
    return true;
}

// Comment and header lines are never keys. The split is at the first "=", so "a=b=c" gives key "a"
// and value "b=c". A line such as "=x" has an empty key and is not a key line.
bool isKeyLine(const QString& line, QString* key, QString* value = nullptr) {
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    *key = line.left(eq).trimmed();
    if (key->isEmpty())
        return false;
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}

// Only an optional "-" followed by at least one ASCII digit passes, after trimming: "+5", "1 2"
// and "-" alone fail. toInt then rejects values outside int range, such as "99999999999", and *out
// is left unchanged on any failure.
bool parseInteger(const QString& text, int* out) {
    const QString t = text.trimmed();
    qsizetype i = t.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (i >= t.size())
        return false;
    for (; i < t.size(); ++i) {
        if (t.at(i) < QLatin1Char('0') || t.at(i) > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    const int v = t.toInt(&ok, 10);
    if (ok)
        *out = v;
    return ok;
}

bool hasLineBreak(const QString& s) {
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
}

void checkNames(const QString& section, const QString& key, const QString& value) {
    if (section.isEmpty() || section.trimmed() != section || hasLineBreak(section) ||
        section.contains(QLatin1Char(']')))
        throw Error(tr("Invalid INI section name: \"%1\"").arg(section));
    if (key.isEmpty() || key.trimmed() != key || hasLineBreak(key) ||
        key.contains(QLatin1Char('=')) || key.startsWith(QLatin1Char('[')) ||
        key.startsWith(QLatin1Char(';')))
        throw Error(tr("Invalid INI key name: \"%1\"").arg(key));
    if (hasLineBreak(value))
        throw Error(tr("An INI value cannot hold a line break (key \"%1\")").arg(key));
    // The reader trims blanks around a value, as hand-edited files need; a
    // value with blanks of its own there would not come back as written.
    if (value.trimmed() != value)
        throw Error(tr("An INI value cannot begin or end with a blank (key \"%1\")").arg(key));
}

} // namespace

IniFile::IniFile(const QString& path) : m_path(path) {
    if (!QFileInfo::exists(path))
        return;
    QString text;
    try {
        text = readTextFile(path);
    } catch (const IOError& e) {
        m_readError =
            e.systemMessage().isEmpty() ? tr("The file cannot be read") : e.systemMessage();
        return;
    }
    // The first non-empty ending becomes the ending of added lines, so a file written with "\n"
    // keeps "\n". A file with no ending at all, such as a single unterminated line, keeps the
    // "\r\n" default.
    m_lines = splitLines(text, &m_lineEnds);
    for (const QString& end : std::as_const(m_lineEnds)) {
        if (!end.isEmpty()) {
            m_newline = end;
            break;
        }
    }
}

// Each name is listed once, in file order, spelled as in its first header. Headers with an empty
// name, such as "[]", are skipped.
QStringList IniFile::sections() const {
    QStringList names;
    QString name;
    for (const QString& line : m_lines) {
        if (isHeaderLine(line, &name) && !name.isEmpty() &&
            !names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    }
    return names;
}

bool IniFile::hasSection(const QString& section) const {
    return findSection(section) >= 0;
}

// Only the first matching header counts: later headers of the same name, in any letter case, are
// never read or written.
int IniFile::findSection(const QString& section) const {
    QString name;
    for (int i = 0; i < m_lines.size(); ++i) {
        if (isHeaderLine(m_lines.at(i), &name) && name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Gives the index of the next header line, or the line count when the section is the last one.
int IniFile::sectionEnd(int sectionLine) const {
    int i = sectionLine + 1;
    while (i < m_lines.size() && !isHeaderLine(m_lines.at(i)))
        ++i;
    return i;
}

int IniFile::findKey(int sectionLine, const QString& key) const {
    const int end = sectionEnd(sectionLine);
    QString name;
    for (int i = sectionLine + 1; i < end; ++i) {
        if (isKeyLine(m_lines.at(i), &name) && name.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool IniFile::rawValue(const QString& section, const QString& key, QString& value) const {
    const int s = findSection(section);
    if (s < 0)
        return false;
    const int k = findKey(s, key);
    if (k < 0)
        return false;
    QString name;
    return isKeyLine(m_lines.at(k), &name, &value);
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    QString text;
    int v = 0;
    if (!rawValue(section, key, text) || !parseInteger(text, &v))
        return def;
    return v != 0;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    QString text;
    int v = 0;
    if (!rawValue(section, key, text) || !parseInteger(text, &v))
        return def;
    return v;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    QString text;
    return rawValue(section, key, text) ? text : def;
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

// m_lines and m_lineEnds stay the same length, and each added line takes m_newline as its end,
// even when it becomes the last line.
void IniFile::insertLine(int at, const QString& line) {
    // A last line without an end gets one before anything follows it.
    if (at > 0 && at == m_lines.size() && m_lineEnds.last().isEmpty())
        m_lineEnds.last() = m_newline;
    m_lines.insert(at, line);
    m_lineEnds.insert(at, m_newline);
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    checkNames(section, key, value);
    const QString header = QLatin1Char('[') + section + QLatin1Char(']');
    const QString keyLine = key + QLatin1Char('=') + value;

    const int s = findSection(section);
    if (s < 0) {
        // A blank line separates the new section from the text before it, unless the file is empty
        // or already ends in a blank line.
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            insertLine(int(m_lines.size()), QString());
        insertLine(int(m_lines.size()), header);
        insertLine(int(m_lines.size()), keyLine);
        return;
    }
    // The exact line reader of the destination lists finds only a header
    // spelled exactly as the section's name; a header that matched here
    // without being spelled so is put right.
    if (m_lines.at(s) != header)
        m_lines[s] = header;
    const int k = findKey(s, key);
    if (k >= 0) {
        // The whole line is replaced, so the key takes the spelling given here and any blanks
        // around "=" are dropped.
        m_lines[k] = keyLine;
        return;
    }
    // A new key goes after the section's last line that is not blank, so
    // that blank lines before the next section stay where they were.
    int at = sectionEnd(s);
    // With "[A]", "x=1", "", "[B]" and s = 0, sectionEnd gives 3. The loop steps back over the
    // blank line to 2, so the key goes in right after "x=1".
    while (at - 1 > s && m_lines.at(at - 1).trimmed().isEmpty())
        --at;
    insertLine(at, keyLine);
}

void IniFile::save() const {
    // Throws before anything is written, so a file that could not be read keeps its contents.
    if (!m_readError.isEmpty())
        throw IOError(m_path, m_readError);
    QString text;
    for (int i = 0; i < m_lines.size(); ++i)
        text += m_lines.at(i) + m_lineEnds.at(i);
    writeFileAtomic(m_path, encodeText(text));
}

} // namespace velkar
