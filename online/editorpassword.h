#pragma once

#include <QString>

// The information editor's password as kept in the field id of the settings row: a salted
// slow hash "pbkdf2-sha256$<iterations>$<salt>$<hash>" (salt and hash in base64), never
// the password itself. An empty field means "no password".
namespace EditorPassword {

inline constexpr int kIterations = 120000;

QString hash(const QString& password);
// The stored value against what was typed (already trimmed by the caller). A value that is
// not a hash (a row from an older installation) is compared as it stands.
bool matches(const QString& stored, const QString& typed);
bool isHash(const QString& stored);

} // namespace EditorPassword
