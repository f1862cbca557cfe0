#pragma once

#include <QString>
#include <QStringList>

// Where the history goes: an SQLite file, a PostgreSQL server, or nowhere.
struct HistoryTarget {
    enum Kind { Off, SQLite, PostgreSQL };
    Kind kind = Off;
    QString path;        // SQLite: the database file
    // PostgreSQL, from postgresql://user:password@host:port/database?host=/socket/folder
    QString host;        // a name, an address, or a socket folder (starting with "/")
    int port = -1;
    QString database;
    QString user;
    QString password;
    QStringList options; // the URI's other parameters ("connect_timeout=3"), for the driver

    // The target as messages and records may show it: never the password.
    QString shown() const;
};

// $XDG_DATA_HOME/telvarin/history.sqlite (~/.local/share when unset).
QString defaultHistoryPath();

// The target a run records into: `option` (--history) wins over the
// TELVARIN_HISTORY environment variable, which wins over the default file;
// `off` (--no-history) records nothing. *error says why a postgresql:// text
// cannot be used (the target is Off then).
HistoryTarget historyTarget(const QString &option, bool off, QString *error);

// Reads a file name or a postgresql:// (or postgres://) URI.
HistoryTarget parseHistoryTarget(const QString &text, QString *error);
