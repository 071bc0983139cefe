/*
 * Reads result columns as numbers or text, and opens a database by choosing SQLite or PostgreSQL
 * from the form of the location string.
 */
#include "database.h"

#include <charconv>

namespace tintaro::backend {

// NULL, text that does not start with a number and a number out of range all give 0; IsNull tells
// NULL apart.
std::int64_t SqlRow::Int(std::size_t column) const {
  const std::optional<std::string>& text = columns.at(column);
  if (!text) return 0;
  std::int64_t value = 0;
  std::from_chars(text->data(), text->data() + text->size(), value);
  return value;
}

std::string SqlRow::Text(std::size_t column) const {
  return columns.at(column).value_or("");
}

std::unique_ptr<Database> OpenDatabase(const std::string& location, std::string* error) {
  auto startsWith = [&](std::string_view prefix) { return location.rfind(prefix, 0) == 0; };
  if (startsWith("postgresql://") || startsWith("postgres://") ||
      location.find('=') != std::string::npos)
    return OpenPostgresDatabase(location, error);
  if (startsWith("sqlite:")) return OpenSqliteDatabase(location.substr(7), error);
  return OpenSqliteDatabase(location, error);
}

}  // namespace tintaro::backend
