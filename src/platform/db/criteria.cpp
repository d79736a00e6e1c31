/*
 * Builds search patterns and criteria trees. A Pattern is a run of pieces, each either literal
 * text or a wildcard that matches any run. A literal is appended to a literal just before it, an
 * empty literal is dropped, and a wildcard after a wildcard is not added. Criteria are immutable
 * nodes held through shared pointers, so combining two criteria makes one new node that points at
 * both operands and shares them. Field gives the leaf tests.
 */
#include "criteria.h"

Pattern Pattern::contains(const QString& text)
{
    Pattern p;
    // With empty text the literal is dropped and the second wildcard collapses into the first, so
    // contains("") is a single wildcard that matches any text.
    p.anyRun().literal(text).anyRun();
    return p;
}

Pattern Pattern::exactly(const QString& text)
{
    Pattern p;
    // exactly("") leaves the pattern with no pieces at all.
    p.literal(text);
    return p;
}

Pattern Pattern::startsWith(const QString& text)
{
    Pattern p;
    p.literal(text).anyRun();
    return p;
}

Pattern Pattern::endsWith(const QString& text)
{
    Pattern p;
    p.anyRun().literal(text);
    return p;
}

Pattern& Pattern::literal(const QString& text)
{
    if (text.isEmpty())
        return *this;
    // Merging keeps literals whole, so literal("ab").literal("cd") gives one piece "abcd", not
    // two.
    if (!pieces_.isEmpty() && !pieces_.last().wildcard)
        pieces_.last().text += text;
    else
        pieces_.append(Piece{false, text});
    return *this;
}

Pattern& Pattern::anyRun()
{
    // Two wildcards in a row mean no more than one.
    if (pieces_.isEmpty() || !pieces_.last().wildcard)
        pieces_.append(Piece{true, QString()});
    return *this;
}

namespace
{

// An invalid QVariant and an empty Pattern fill the slots a test does not use, such as both for
// IsNull and the value for Like.
Criteria make(Criteria::Op op, const QString& field, const QVariant& value = QVariant(),
              const Pattern& pattern = Pattern())
{
    auto node = std::make_shared<Criteria::Node>();
    node->op = op;
    node->field = field;
    node->value = value;
    node->pattern = pattern;
    return Criteria(std::move(node));
}

// Operands are shared, not copied, so one subtree may hang under several trees; this is sound only
// because a node is never changed once built.
Criteria join(Criteria::Op op, std::shared_ptr<const Criteria::Node> left,
              std::shared_ptr<const Criteria::Node> right)
{
    auto node = std::make_shared<Criteria::Node>();
    node->op = op;
    node->left = std::move(left);
    node->right = std::move(right);
    return Criteria(std::move(node));
}

} // namespace

Criteria Criteria::operator||(const Criteria& other) const
{
    return join(Op::Or, node_, other.node_);
}

Criteria Criteria::operator&&(const Criteria& other) const
{
    return join(Op::And, node_, other.node_);
}

Criteria Criteria::operator!() const
{
    // Not is unary: its only operand is on the left and its right stays null.
    return join(Op::Not, node_, nullptr);
}

Criteria Field::equals(const QVariant& value) const
{
    return make(Criteria::Op::Equals, name_, value);
}

Criteria Field::notEquals(const QVariant& value) const
{
    return make(Criteria::Op::NotEquals, name_, value);
}

Criteria Field::less(const QVariant& value) const
{
    return make(Criteria::Op::Less, name_, value);
}

Criteria Field::lessOrEqual(const QVariant& value) const
{
    return make(Criteria::Op::LessOrEqual, name_, value);
}

Criteria Field::greater(const QVariant& value) const
{
    return make(Criteria::Op::Greater, name_, value);
}

Criteria Field::greaterOrEqual(const QVariant& value) const
{
    return make(Criteria::Op::GreaterOrEqual, name_, value);
}

Criteria Field::like(const Pattern& pattern) const
{
    // A Like test keeps its operand in the pattern; the value slot stays invalid.
    return make(Criteria::Op::Like, name_, QVariant(), pattern);
}

Criteria Field::isNull() const
{
    return make(Criteria::Op::IsNull, name_);
}
