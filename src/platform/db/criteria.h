#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

// Typed search criteria for Recordset finds and counts. User text is always a
// value, never part of the criteria's syntax.
//
//   field("Dan_Number").like(Pattern::contains(text)) || field("bulst").equals(text)
//
// Like: "*" of a Pattern stands for any run of characters; letters compare
// without regard to case (Cyrillic too); a field without a value never
// matches; characters of the user's text ("'", "*", "?", "#", "[") are literal.
// A number field compares as its decimal text under like and by value under
// equals; equals with a text that is not a whole number matches nothing there.
// Equals on text ignores letter case.

class Pattern
{
public:
    // Pieces alternate between literal text and "any run" wildcards.
    static Pattern contains(const QString& text);   // *text*
    static Pattern exactly(const QString& text);    // text
    static Pattern startsWith(const QString& text); // text*
    static Pattern endsWith(const QString& text);   // *text
    // Builds a pattern piece by piece: literal(...) and anyRun().
    Pattern& literal(const QString& text);
    Pattern& anyRun();

    struct Piece {
        bool wildcard = false;
        QString text;
    };
    const QVector<Piece>& pieces() const { return pieces_; }

private:
    QVector<Piece> pieces_;
};

class Criteria
{
public:
    enum class Op {
        Equals,
        NotEquals,
        Less,
        LessOrEqual,
        Greater,
        GreaterOrEqual,
        Like,
        IsNull,
        Or,
        And,
        Not
    };

    Criteria operator||(const Criteria& other) const;
    Criteria operator&&(const Criteria& other) const;
    Criteria operator!() const;

    // Internal representation, read by the recordset.
    struct Node {
        Op op = Op::Equals;
        QString field;
        QVariant value;
        Pattern pattern;
        std::shared_ptr<const Node> left, right;
    };
    std::shared_ptr<const Node> node() const { return node_; }
    explicit Criteria(std::shared_ptr<const Node> node) : node_(std::move(node)) {}

private:
    std::shared_ptr<const Node> node_;
};

class Field
{
public:
    explicit Field(QString name) : name_(std::move(name)) {}
    Criteria equals(const QVariant& value) const;
    Criteria notEquals(const QVariant& value) const;
    Criteria less(const QVariant& value) const;
    Criteria lessOrEqual(const QVariant& value) const;
    Criteria greater(const QVariant& value) const;
    Criteria greaterOrEqual(const QVariant& value) const;
    Criteria like(const Pattern& pattern) const;
    Criteria isNull() const;

private:
    QString name_;
};

inline Field field(const QString& name)
{
    return Field(name);
}
