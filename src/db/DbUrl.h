#pragma once

#include "Dialect.h"

#include <QString>
#include <optional>

namespace bom::db {

// An account address: sqlite:PATH, sqlite::memory: or postgresql://user[:pw]@host[:port]/db.
struct DbUrl {
    Dialect::Kind kind = Dialect::Kind::Sqlite;
    QString text; // as given
    QString path; // SQLite file, or ":memory:"
    QString host;
    int port = 5432;
    QString user;
    QString password;
    QString database;

    bool isMemory() const { return path == QLatin1String(":memory:"); }

    // Empty with `error` set when the text is no account address.
    static std::optional<DbUrl> parse(const QString& text, QString* error = nullptr);
};

} // namespace bom::db
