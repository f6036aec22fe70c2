#pragma once

// A small INI file service. Section and key names match without regard to
// letter case; every line the service does not write stays as it was. Values
// are written as key=value with no blanks around "=", under a [Section]
// header spelled as given when the section is new.

#include <QString>
#include <QStringList>

namespace velkar {

class IniFile {
public:
    // Reads the file if it exists. A file that cannot be read behaves as an
    // empty one; readError() tells why.
    explicit IniFile(const QString& path);

    QString path() const { return m_path; }
    QString readError() const { return m_readError; }

    QStringList sections() const;
    bool hasSection(const QString& section) const;
    // Booleans are integers: 0 is false, any other integer true. Text that
    // is not a decimal integer gives the default.
    bool readBool(const QString& section, const QString& key, bool def) const;
    int readInteger(const QString& section, const QString& key, int def) const;
    QString readString(const QString& section, const QString& key, const QString& def) const;

    // A written section's header is spelled exactly [section]. A name or
    // value that could not be read back as written (a line break, "=" in a
    // key, "]" in a section name, blanks around a name or a value) throws
    // Error and changes nothing.
    void writeBool(const QString& section, const QString& key, bool value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeString(const QString& section, const QString& key, const QString& value);

    // Writes the file through a temporary file renamed into place; throws
    // IOError. A file that existed but could not be read is never replaced,
    // so that a passing read failure cannot wipe its other lines.
    void save() const;

private:
    int findSection(const QString& section) const;
    int findKey(int sectionLine, const QString& key) const;
    bool rawValue(const QString& section, const QString& key, QString& value) const;
    int sectionEnd(int sectionLine) const;
    void insertLine(int at, const QString& line);

    QString m_path;
    QString m_readError;
    QStringList m_lines;
    QStringList m_lineEnds;                     // each line's own end, kept as read
    QString m_newline = QStringLiteral("\r\n"); // end of the lines this service adds
};

} // namespace velkar
