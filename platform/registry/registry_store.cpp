// Key and value rows of the hive. Each change runs in its own immediate transaction, so it is
// whole and durable when it returns, and it first checks that its key was not deleted meanwhile
// (perhaps by another process).
#include <sqlite3.h>

#include <cstring>

#include "platform/registry/registry_p.h"

namespace regstore {
namespace {

// A cached statement, reset when it goes out of scope so that no read stays open.
class Query {
 public:
  // HiveStatement hands back a cached prepared statement and puts its result code in rc_; if
  // preparing fails, every later bind is skipped and Step returns that code, so callers need check
  // only Step's result.
  explicit Query(const char* sql) : stmt_(HiveStatement(sql, &rc_)) {}
  // Resetting on scope exit ends any read the statement still holds and readies the cached
  // statement for the next Query with the same SQL; sqlite3_reset keeps the old bindings, which is
  // why each caller binds every parameter again.
  ~Query() {
    if (stmt_) sqlite3_reset(stmt_);
  }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  // Only the first failing bind is kept: once rc_ is not SQLITE_OK the later binds are skipped,
  // and Step reports that first error instead of running with unbound parameters.
  void Int(int index, int64_t value) {
    if (stmt_ && rc_ == SQLITE_OK) rc_ = sqlite3_bind_int64(stmt_, index, value);
  }
  void Blob(int index, const void* data, size_t size) {
    if (!stmt_ || rc_ != SQLITE_OK) return;
    // An empty name or value is a zero-length blob, never NULL.
    rc_ = size ? sqlite3_bind_blob64(stmt_, index, data, size, SQLITE_TRANSIENT) : sqlite3_bind_zeroblob(stmt_, index, 0);
  }
  void Blob(int index, const std::string& text) { Blob(index, text.data(), text.size()); }
  // Gives SQLITE_ROW while rows remain, SQLITE_DONE at the end, or the saved prepare or bind
  // error.
  int Step() { return stmt_ && rc_ == SQLITE_OK ? sqlite3_step(stmt_) : rc_; }

  int64_t ColumnInt(int index) { return sqlite3_column_int64(stmt_, index); }
  // The bytes are copied into a std::string at once, because the pointer from sqlite3_column_blob
  // is good only until the next step or reset; a NULL column or zero bytes give an empty string.
  std::string ColumnBlob(int index) {
    const void* data = sqlite3_column_blob(stmt_, index);
    int size = sqlite3_column_bytes(stmt_, index);
    return data && size > 0 ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
  }

 private:
  int rc_ = SQLITE_OK;
  sqlite3_stmt* stmt_;
};

// One change, whole or not at all: its own transaction, or a savepoint inside a batch (the
// batch's commit makes it durable).
class WriteTransaction {
 public:
  // IMMEDIATE takes the write lock up front, where the busy timeout applies.
  WriteTransaction() : nested_(HiveBatchOpen()), rc_(Begin()) {}
  // Only a transaction that began and did not commit is undone. Inside a batch, ROLLBACK TO undoes
  // this change's rows and RELEASE then drops the savepoint, so the outer batch stays open with
  // its earlier changes.
  ~WriteTransaction() {
    if (rc_ != SQLITE_OK || committed_) return;
    if (nested_) sqlite3_exec(HiveDb(), "ROLLBACK TO change; RELEASE change", nullptr, nullptr, nullptr);
    else sqlite3_exec(HiveDb(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;

  // Callers check this before running any statement, since a failed Begin leaves no transaction or
  // savepoint to write under.
  LONG Begun() const { return ErrorFromSqlite(rc_, true); }
  LONG Commit() {
    // RELEASE folds the savepoint into the outer batch, while COMMIT ends a transaction of its
    // own; committed_ is set only on success, so a failed COMMIT is still rolled back by the
    // destructor.
    int rc = sqlite3_exec(HiveDb(), nested_ ? "RELEASE change" : "COMMIT", nullptr, nullptr, nullptr);
    committed_ = rc == SQLITE_OK;
    return ErrorFromSqlite(rc, true);
  }

 private:
  int Begin() const {
    if (nested_) return sqlite3_exec(HiveDb(), "SAVEPOINT change", nullptr, nullptr, nullptr);
    HiveSetWriting(true);
    int rc = sqlite3_exec(HiveDb(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    HiveSetWriting(false);
    return rc;
  }

  // Declared before rc_ on purpose: members are initialized in declaration order, and Begin, run
  // while rc_ is initialized, reads nested_.
  bool nested_;
  int rc_;
  bool committed_ = false;
};

// Matches on the folded name, so names that differ only in what FoldName removes find the same
// child; *child is written only when a row is found, and ERROR_FILE_NOT_FOUND means there is no
// such child.
LONG FindChild(KeyId parent, const std::string& name, KeyId* child) {
  Query query("SELECT id FROM keys WHERE parent = ?1 AND fold = ?2");
  query.Int(1, parent);
  query.Blob(2, FoldName(name));
  int rc = query.Step();
  if (rc == SQLITE_ROW) {
    *child = query.ColumnInt(0);
    return ERROR_SUCCESS;
  }
  return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : ErrorFromSqlite(rc, false);
}

// Stores the name as given, for display and enumeration, beside its folded form, for lookups; the
// new row's rowid becomes the child's KeyId. It runs only inside CreateKey's write transaction.
LONG AddChild(KeyId parent, const std::string& name, KeyId* child) {
  Query query("INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3)");
  query.Int(1, parent);
  query.Blob(2, name);
  query.Blob(3, FoldName(name));
  int rc = query.Step();
  if (rc != SQLITE_DONE) return ErrorFromSqlite(rc, true);
  *child = sqlite3_last_insert_rowid(HiveDb());
  return ERROR_SUCCESS;
}

}  // namespace

// A KeyId with no row means the key was deleted after its id was obtained; ERROR_KEY_DELETED tells
// that apart from a name that is not found.
LONG KeyExists(KeyId key) {
  Query query("SELECT 1 FROM keys WHERE id = ?1");
  query.Int(1, key);
  int rc = query.Step();
  if (rc == SQLITE_ROW) return ERROR_SUCCESS;
  return rc == SQLITE_DONE ? ERROR_KEY_DELETED : ErrorFromSqlite(rc, false);
}

// Walks the path one level at a time and stops at the first error, leaving *found untouched.
// Example: names {"Software", "App"} makes two FindChild calls; an empty path returns `from`
// itself if it still exists.
LONG FindKey(KeyId from, const std::vector<std::string>& names, KeyId* found) {
  LONG error = KeyExists(from);
  KeyId key = from;
  for (size_t i = 0; error == ERROR_SUCCESS && i < names.size(); ++i) error = FindChild(key, names[i], &key);
  if (error == ERROR_SUCCESS) *found = key;
  return error;
}

LONG CreateKey(KeyId from, const std::vector<std::string>& names, bool canCreate, KeyId* found, bool* created) {
  // Most calls open a key that exists: no need for the write lock then.
  if (FindKey(from, names, found) == ERROR_SUCCESS) {
    *created = false;
    return ERROR_SUCCESS;
  }
  WriteTransaction transaction;
  LONG error = transaction.Begun();
  // Checked again under the write lock, because `from` may have been deleted between the lock-free
  // FindKey and BEGIN IMMEDIATE.
  if (error == ERROR_SUCCESS) error = KeyExists(from);
  KeyId key = from;
  bool made = false;
  for (size_t i = 0; error == ERROR_SUCCESS && i < names.size(); ++i) {
    error = FindChild(key, names[i], &key);
    // Only a missing child is created; any other error ends the loop through its condition. After
    // AddChild, key is the new id, so deeper names go under it: for {"A", "B", "C"} with only A
    // present, A is found and B then C are added.
    if (error != ERROR_FILE_NOT_FOUND) continue;
    // Returning here lets the destructor roll back; nothing has been added yet, since a missing
    // level is met before any AddChild.
    if (!canCreate) return ERROR_ACCESS_DENIED;
    error = AddChild(key, names[i], &key);
    made = true;
  }
  // A commit happens only when something was added; if another process made the whole path between
  // the two lookups, made stays false and the destructor rolls back the empty transaction.
  if (error == ERROR_SUCCESS && made) error = transaction.Commit();
  if (error != ERROR_SUCCESS) return error;
  *found = key;
  *created = made;
  return ERROR_SUCCESS;
}

// The key is checked first, so a deleted key yields ERROR_KEY_DELETED rather than
// ERROR_FILE_NOT_FOUND for its values; the read takes no write lock.
LONG QueryValue(KeyId key, const std::string& name, DWORD* type, std::string* data) {
  LONG error = KeyExists(key);
  if (error != ERROR_SUCCESS) return error;
  Query query("SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2");
  query.Int(1, key);
  query.Blob(2, FoldName(name));
  int rc = query.Step();
  if (rc == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
  if (rc != SQLITE_ROW) return ErrorFromSqlite(rc, false);
  *type = static_cast<DWORD>(query.ColumnInt(0));
  *data = query.ColumnBlob(1);
  return ERROR_SUCCESS;
}

LONG SetValue(KeyId key, const std::string& name, DWORD type, const BYTE* data, DWORD size) {
  // The same type and data again change nothing: no write (a save of every setting writes only
  // what changed).
  DWORD storedType = REG_NONE;
  std::string stored;
  // Any failure of QueryValue, such as a missing value or a deleted key, falls through to the
  // write path, which reports the error itself. The size test comes before memcmp, and size 0
  // skips memcmp, so data is not read for an empty value.
  if (QueryValue(key, name, &storedType, &stored) == ERROR_SUCCESS && storedType == type && stored.size() == size &&
      (size == 0 || std::memcmp(stored.data(), data, size) == 0))
    return ERROR_SUCCESS;
  WriteTransaction transaction;
  LONG error = transaction.Begun();
  // Rechecked under the lock, since the key may have been deleted after the comparison read.
  if (error == ERROR_SUCCESS) error = KeyExists(key);
  if (error != ERROR_SUCCESS) return error;
  // An existing value keeps its place in the enumeration and the spelling of its first name.
  Query query(
      "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
      " ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
  query.Int(1, key);
  query.Blob(2, name);
  query.Blob(3, FoldName(name));
  query.Int(4, type);
  // A size of zero is bound as a zero-length blob, so QueryValue and EnumValue later read it back
  // as an empty string.
  query.Blob(5, data, size);
  int rc = query.Step();
  if (rc != SQLITE_DONE) return ErrorFromSqlite(rc, true);
  return transaction.Commit();
}

LONG DeleteValue(KeyId key, const std::string& name) {
  WriteTransaction transaction;
  LONG error = transaction.Begun();
  if (error == ERROR_SUCCESS) error = KeyExists(key);
  if (error != ERROR_SUCCESS) return error;
  Query query("DELETE FROM vals WHERE key = ?1 AND fold = ?2");
  query.Int(1, key);
  query.Blob(2, FoldName(name));
  int rc = query.Step();
  if (rc != SQLITE_DONE) return ErrorFromSqlite(rc, true);
  // sqlite3_changes counts the rows removed by that DELETE; zero means no value of that name, and
  // returning here lets the destructor roll back.
  if (sqlite3_changes(HiveDb()) == 0) return ERROR_FILE_NOT_FOUND;
  return transaction.Commit();
}

LONG DeleteKey(KeyId key, bool withSubKeys, bool keepKey) {
  // The current-user root may only be emptied (keepKey), never removed itself.
  if (key == kCurrentUserRoot && !keepKey) return ERROR_ACCESS_DENIED;
  WriteTransaction transaction;
  LONG error = transaction.Begun();
  if (error == ERROR_SUCCESS) error = KeyExists(key);
  if (error != ERROR_SUCCESS) return error;
  // Without withSubKeys, a key that still has any child is refused with ERROR_ACCESS_DENIED before
  // anything is removed.
  if (!withSubKeys) {
    Query children("SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
    children.Int(1, key);
    int rc = children.Step();
    if (rc == SQLITE_ROW) return ERROR_ACCESS_DENIED;
    if (rc != SQLITE_DONE) return ErrorFromSqlite(rc, false);
  }
  {
    // The recursive query gathers the key and every descendant from the keys table, so values must
    // be removed before the keys rows, which the walk needs to find descendants.
    Query values(
        "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id)"
        " DELETE FROM vals WHERE key IN tree");
    values.Int(1, key);
    int rc = values.Step();
    if (rc != SQLITE_DONE) return ErrorFromSqlite(rc, true);
  }
  {
    Query keys(
        "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id)"
        " DELETE FROM keys WHERE id IN tree AND id <> ?2");
    keys.Int(1, key);
    // With keepKey the key's own id is bound as ?2 and excluded: for key 5 with children 6 and 7,
    // rows 6 and 7 and all values of 5, 6 and 7 are removed, and 5 stays as an empty key.
    keys.Int(2, keepKey ? key : 0);
    int rc = keys.Step();
    if (rc != SQLITE_DONE) return ErrorFromSqlite(rc, true);
  }
  return transaction.Commit();
}

// Children are ordered by folded name, so index n gives the nth name in case-insensitive order; an
// index past the end gives ERROR_NO_MORE_ITEMS. Each call runs its own query, so adding or
// removing keys between calls shifts the indexes.
LONG EnumKey(KeyId key, DWORD index, std::string* name) {
  LONG error = KeyExists(key);
  if (error != ERROR_SUCCESS) return error;
  Query query("SELECT name FROM keys WHERE parent = ?1 ORDER BY fold LIMIT 1 OFFSET ?2");
  query.Int(1, key);
  query.Int(2, index);
  int rc = query.Step();
  if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
  if (rc != SQLITE_ROW) return ErrorFromSqlite(rc, false);
  *name = query.ColumnBlob(0);
  return ERROR_SUCCESS;
}

LONG EnumValue(KeyId key, DWORD index, std::string* name, DWORD* type, std::string* data) {
  LONG error = KeyExists(key);
  if (error != ERROR_SUCCESS) return error;
  // Values are listed in rowid order, which is the order they were added; an update through
  // SetValue's upsert keeps the row, so a changed value does not move.
  Query query("SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY rowid LIMIT 1 OFFSET ?2");
  query.Int(1, key);
  query.Int(2, index);
  int rc = query.Step();
  if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
  if (rc != SQLITE_ROW) return ErrorFromSqlite(rc, false);
  *name = query.ColumnBlob(0);
  *type = static_cast<DWORD>(query.ColumnInt(1));
  *data = query.ColumnBlob(2);
  return ERROR_SUCCESS;
}

}  // namespace regstore
