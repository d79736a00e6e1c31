/*
 * Opens an Access data file read-only and hands its user tables out one row at a time as Qt
 * values. open() first checks the raw header itself (the signature, a whole number of pages, no
 * password), then opens the file through libmdb, sets Jet 3 text conversion to Windows-1251 and
 * collects the non-system table names. openTable() needs a successful open(): it finds the catalog
 * entry, reads the definition and columns and rewinds the table. Each Table borrows the file's
 * libmdb handle, so the AccessFile must outlive, and not be reopened under, its tables.
 * Table::next() fetches one row per call and converts each field by its column type.
 */
#include "import/accessfile.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <mdbtools.h>

#include <cmath>
#include <cstring>

namespace oldimport
{

namespace
{

// The header page's fields after 0x18 are masked with RC4 under a fixed key.
void unmask(unsigned char* buf, int len)
{
    static const unsigned char key[4] = {0xc7, 0xda, 0x39, 0x6b};
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    // Key setup: the 256-byte state is shuffled using the four key bytes in turn.
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 255;
        std::swap(s[i], s[j]);
    }
    // Each byte is XORed with the next keystream byte, so running the same call twice gives back
    // the input.
    for (int n = 0, i = 0, j = 0; n < len; ++n) {
        i = (i + 1) & 255;
        j = (j + s[i]) & 255;
        std::swap(s[i], s[j]);
        buf[n] ^= s[(s[i] + s[j]) & 255];
    }
}

// Whether the header (the file's first page) holds a database password:
// stored masked at 0x42, in Jet 4 also with the file's creation date.
bool hasPassword(const QByteArray& header)
{
    // A copy: unmasking works on it and leaves the caller's header as it was read.
    QByteArray h = header;
    // A nonzero version byte at 0x14 marks Jet 4, whose masked area is 128 bytes against Jet 3's
    // 126.
    const bool jet4 = h.at(0x14) != 0;
    unmask(reinterpret_cast<unsigned char*>(h.data()) + 0x18, jet4 ? 128 : 126);
    unsigned char dateMask[4] = {0, 0, 0, 0};
    // In Jet 4 the password bytes are also XORed with the whole part of the creation date, a
    // double at 0x72; it is used only when finite and within range, so converting a garbage value
    // to qint32 cannot overflow, and 0 is used otherwise.
    if (jet4) {
        double created = 0;
        std::memcpy(&created, h.constData() + 0x72, sizeof created);
        const qint32 whole = std::isfinite(created) && std::fabs(created) < 2e9 ? qint32(created) : 0;
        std::memcpy(dateMask, &whole, 4);
    }
    // Any nonzero byte among the 40 (Jet 4) or 20 (Jet 3) password bytes, once the date mask is
    // taken off, means a password is set.
    const int length = jet4 ? 40 : 20;
    for (int i = 0; i < length; ++i)
        if ((static_cast<unsigned char>(h.at(0x42 + i)) ^ dateMask[i % 4]) != 0)
            return true;
    return false;
}

QString text(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

// Owns the libmdb handle and closes it when the AccessFile is destroyed or reopened; every Reading
// holds the same raw pointer.
struct AccessFile::Handle {
    MdbHandle* mdb = nullptr;
    ~Handle()
    {
        if (mdb)
            mdb_close(mdb);
    }
};

// Per-table libmdb state: the borrowed handle, the table's own definition (freed here) and one
// MdbField per column for mdb_crack_row.
struct AccessFile::Table::Reading {
    MdbHandle* mdb = nullptr;
    MdbTableDef* table = nullptr;
    std::vector<MdbField> fields;
    ~Reading()
    {
        if (table)
            mdb_free_tabledef(table);
    }
};

AccessFile::AccessFile() = default;
AccessFile::~AccessFile() = default;
AccessFile::Table::~Table() = default;

bool AccessFile::open(const QString& path)
{
    // The previous handle and table list are dropped first, so a failed open leaves the object
    // closed with only fault_ telling why.
    h_.reset();
    tables_.clear();
    path_ = path;
    fault_ = Fault::None;
    QFile f(path);
    // A folder or an unreadable file fails here; the fault tells a file that exists but cannot be
    // read from one that is not there.
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
        fault_ = QFileInfo::exists(path) ? Fault::Unreadable : Fault::Missing;
        return false;
    }
    const QByteArray header = f.read(4096);
    const qint64 size = f.size();
    f.close();
    static const char magic[] = "\x00\x01\x00\x00Standard Jet DB";
    // sizeof magic - 1 leaves out the literal's terminating zero but still compares the embedded
    // zero bytes.
    if (header.size() < 0x200 || std::memcmp(header.constData(), magic, sizeof magic - 1) != 0) {
        fault_ = Fault::NotAccess;
        return false;
    }
    // Example: a Jet 4 file of 10000 bytes gives 10000 % 4096 = 1808, so it is Damaged.
    const int page = header.at(0x14) == 0 ? 2048 : 4096;
    // A file cut short ends inside a page (or holds no page past the header).
    if (size % page != 0 || size < 2 * page) {
        fault_ = Fault::Damaged;
        return false;
    }
    if (hasPassword(header)) {
        fault_ = Fault::Password;
        return false;
    }
    auto h = std::make_unique<Handle>();
    h->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!h->mdb) {
        fault_ = Fault::Damaged;
        return false;
    }
    // Only Jet 3 gets new converters; Jet 4 texts are Unicode and keep libmdb's own conversion.
    if (IS_JET3(h->mdb)) {
        // A Bulgarian Access 97 file keeps its text in Windows-1251.
        iconv_close(h->mdb->iconv_in);
        iconv_close(h->mdb->iconv_out);
        h->mdb->iconv_in = iconv_open("UTF-8", "CP1251");
        h->mdb->iconv_out = iconv_open("CP1251", "UTF-8");
    }
    if (!mdb_read_catalog(h->mdb, MDB_TABLE)) {
        fault_ = Fault::Damaged;
        return false;
    }
    // System tables are left out, so tables() lists only user tables, in catalog order.
    for (unsigned i = 0; i < h->mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(h->mdb->catalog, i));
        if (e->object_type == MDB_TABLE && !mdb_is_system_table(e))
            tables_ << text(e->object_name);
    }
    // The handle is kept only once every step has succeeded; after an earlier return the local
    // unique_ptr closes it.
    h_ = std::move(h);
    return true;
}

bool AccessFile::isJet3() const
{
    return h_ && IS_JET3(h_->mdb);
}

QStringList AccessFile::tables() const
{
    return tables_;
}

std::unique_ptr<AccessFile::Table> AccessFile::openTable(const QString& name)
{
    // Cleared here so that a name that is not found returns nullptr with fault None, which tells
    // it apart from an unreadable table.
    fault_ = Fault::None;
    if (!h_)
        return nullptr;
    MdbHandle* mdb = h_->mdb;
    MdbCatalogEntry* entry = nullptr;
    // The first entry whose name matches in any letter case wins; unlike open(), system tables are
    // not skipped.
    for (unsigned i = 0; i < mdb->num_catalog && !entry; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type == MDB_TABLE && text(e->object_name).compare(name, Qt::CaseInsensitive) == 0)
            entry = e;
    }
    if (!entry)
        return nullptr;
    auto t = std::unique_ptr<Table>(new Table);
    t->r_ = std::make_unique<Table::Reading>();
    t->r_->mdb = mdb;
    t->r_->table = mdb_read_table(entry);
    // On failure t is dropped, and Reading's destructor frees a definition that was already read.
    if (!t->r_->table || !mdb_read_columns(t->r_->table) || mdb_rewind_table(t->r_->table) != 0) {
        fault_ = Fault::Unreadable;
        return nullptr;
    }
    MdbTableDef* def = t->r_->table;
    for (unsigned c = 0; c < def->num_cols; ++c) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c));
        t->columns_.append({text(col->name), col->col_type});
    }
    // At least one element, so data() stays valid even for a table with no column.
    t->r_->fields.resize(std::max<std::size_t>(def->num_cols, 1));
    t->rowCount_ = def->num_rows;
    // The table definition page: the row count, then the last AutoNumber.
    if (mdb_read_pg(mdb, entry->table_pg) != mdb->fmt->pg_size) {
        fault_ = Fault::Unreadable;
        return nullptr;
    }
    t->lastAutoNumber_ = quint32(mdb_get_int32(mdb->pg_buf, mdb->fmt->tab_num_rows_offset + 4));
    return t;
}

bool AccessFile::Table::next(QVector<QVariant>* values)
{
    MdbTableDef* def = r_->table;
    MdbHandle* mdb = r_->mdb;
    if (!mdb_fetch_row(def)) {
        // A table whose pages end before its rows do was cut short.
        failed_ = fetched_ != rowCount_;
        return false;
    }
    // fetched_ counts only the rows libmdb hands out, the same rows rowCount counts, which is what
    // the end-of-table check compares.
    ++fetched_;
    int start = 0;
    size_t length = 0;
    // The row libmdb just fetched, taken apart once more for what its bound
    // values do not tell: a text without a value apart from an empty one.
    if (mdb_find_row(mdb, int(def->cur_row) - 1, &start, &length) != 0 ||
        mdb_crack_row(def, start & 0x1fff, length, r_->fields.data()) < 0) {
        failed_ = true;
        return false;
    }
    // Each value is placed by its field's column number, not by loop order.
    values->resize(int(def->num_cols));
    for (unsigned i = 0; i < def->num_cols; ++i) {
        const MdbField& f = r_->fields[i];
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, f.colnum));
        QVariant& v = (*values)[int(f.colnum)];
        // Checked before is_null, because for a Yes/No the null flag is the value itself: null
        // gives 0 and not null gives 1.
        if (col->col_type == MDB_BOOL) {
            // A Yes/No keeps its value in the row's null mask.
            v = qint64(f.is_null ? 0 : 1);
            continue;
        }
        if (f.is_null) {
            v = QVariant();
            continue;
        }
        switch (col->col_type) {
        case MDB_BYTE:
            v = qint64(mdb_get_byte(mdb->pg_buf, f.start));
            break;
        case MDB_INT:
            // The cast to the signed width comes first, so a stored 0xFFFF becomes -1 rather than
            // 65535.
            v = qint64(qint16(mdb_get_int16(mdb->pg_buf, f.start)));
            break;
        case MDB_LONGINT:
            v = qint64(qint32(mdb_get_int32(mdb->pg_buf, f.start)));
            break;
        case MDB_FLOAT:
            v = double(mdb_get_single(mdb->pg_buf, f.start));
            break;
        case MDB_DOUBLE:
            v = mdb_get_double(mdb->pg_buf, f.start);
            break;
        case MDB_DATETIME: {
            struct tm tm {};
            mdb_date_to_tm(mdb_get_double(mdb->pg_buf, f.start), &tm);
            // A date with any time part becomes a QDateTime, while midnight gives a plain QDate.
            const QDate d(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
            v = tm.tm_hour || tm.tm_min || tm.tm_sec ? QVariant(QDateTime(d, QTime(tm.tm_hour, tm.tm_min, tm.tm_sec)))
                                                     : QVariant(d);
            break;
        }
        default: {
            // Texts, memos and the rest as libmdb words them.
            if (f.siz == 0 && (col->col_type == MDB_TEXT || col->col_type == MDB_MEMO)) {
                v = QString(QLatin1String(""));
                break;
            }
            char* s = mdb_col_to_string(mdb, mdb->pg_buf, f.start, col->col_type, f.siz);
            // A null result from libmdb becomes a null value; the string is freed either way.
            v = s ? QString::fromUtf8(s) : QVariant();
            g_free(s);
            break;
        }
        }
    }
    return true;
}

} // namespace oldimport
