/*
 * Parses filter text into a tree once and tests rows against it. The text is first split into
 * tokens: quoted constants, names, = and <>, parentheses and a closing End marker. A
 * recursive-descent parser then builds Nodes, with "and" binding tighter than "or" and both
 * grouping left to right. Each leaf compares one field index with a constant. Names are resolved
 * to indexes at parse time, so matching only asks the reader for texts by index.
 */
#include "data/filterexpression.h"

#include "data/dataerror.h"

#include <vector>

struct FilterExpression::Node
{
    // Equal and NotEqual are leaves that use field and constant; And and Or use only left and
    // right.
    enum Kind
    {
        Equal,
        NotEqual,
        And,
        Or
    } kind = Equal;
    int field = -1;
    QString constant;
    std::unique_ptr<Node> left, right;

    // Compares the reader's text with the constant exactly, case included; And and Or stop early,
    // so the right side is not read once the left decides.
    bool eval(const ValueReader& read) const
    {
        switch (kind) {
        case Equal:
            return read(field) == constant;
        case NotEqual:
            return read(field) != constant;
        case And:
            return left->eval(read) && right->eval(read);
        case Or:
            return left->eval(read) || right->eval(read);
        }
        // Reached only for a kind outside the four.
        return false;
    }
};

namespace {

struct Token
{
    enum Kind
    {
        Name,
        Constant,
        Op,
        Open,
        Close,
        End
    } kind;
    QString text;
};

DataError syntaxError(const QString& text)
{
    return DataError(QStringLiteral("Ошибка в выражении фильтра: ") + text);
}

// Walks the text once; any character that starts no token throws, quoting the whole text.
std::vector<Token> tokenize(const QString& text)
{
    std::vector<Token> tokens;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == u'\'' || c == u'"') {
            QString value;
            ++i;
            bool closed = false;
            while (i < n) {
                if (text.at(i) == c) {
                    if (i + 1 < n && text.at(i + 1) == c) { // doubled quote stands for itself
                        value.append(c);
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                value.append(text.at(i++));
            }
            if (!closed)
                throw syntaxError(text);
            tokens.push_back({Token::Constant, value});
        } else if (c == u'(') {
            tokens.push_back({Token::Open, {}});
            ++i;
        } else if (c == u')') {
            tokens.push_back({Token::Close, {}});
            ++i;
        } else if (c == u'=') {
            tokens.push_back({Token::Op, QStringLiteral("=")});
            ++i;
        } else if (c == u'<' && i + 1 < n && text.at(i + 1) == u'>') {
            tokens.push_back({Token::Op, QStringLiteral("<>")});
            i += 2;
        } else if (c.isLetterOrNumber() || c == u'_') {
            int start = i;
            while (i < n && (text.at(i).isLetterOrNumber() || text.at(i) == u'_'))
                ++i;
            tokens.push_back({Token::Name, text.mid(start, i - start)});
        } else {
            throw syntaxError(text);
        }
    }
    // With End at the end of the list, peek and take always have a token to return.
    tokens.push_back({Token::End, {}});
    return tokens;
}

class Parser
{
public:
    Parser(const QString& text, const FilterExpression::FieldResolver& resolve)
        : m_text(text), m_tokens(tokenize(text)), m_resolve(resolve)
    {}

    std::unique_ptr<FilterExpression::Node> parseAll()
    {
        auto node = parseOr();
        if (peek().kind != Token::End)
            throw syntaxError(m_text);
        return node;
    }

private:
    using NodePtr = std::unique_ptr<FilterExpression::Node>;

    // The list always ends with an End token; reading stops there however many more tokens
    // a malformed expression asks for.
    const Token& peek() const { return m_tokens[m_pos]; }
    const Token& take()
    {
        const Token& token = m_tokens[m_pos];
        if (token.kind != Token::End)
            ++m_pos;
        return token;
    }
    // Matches only a Name token, ignoring case, so AND and Or count as well; otherwise nothing is
    // consumed.
    bool takeKeyword(const char* word)
    {
        if (peek().kind == Token::Name &&
            peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) {
            ++m_pos;
            return true;
        }
        return false;
    }

    NodePtr join(FilterExpression::Node::Kind kind, NodePtr left, NodePtr right)
    {
        auto node = std::make_unique<FilterExpression::Node>();
        node->kind = kind;
        node->left = std::move(left);
        node->right = std::move(right);
        return node;
    }

    // a='1' or b='2' and c='3' parses as a='1' or (b='2' and c='3'), because parseAnd takes the
    // right side whole.
    NodePtr parseOr()
    {
        NodePtr left = parseAnd();
        while (takeKeyword("or"))
            left = join(FilterExpression::Node::Or, std::move(left), parseAnd());
        return left;
    }

    NodePtr parseAnd()
    {
        NodePtr left = parseTerm();
        while (takeKeyword("and"))
            left = join(FilterExpression::Node::And, std::move(left), parseTerm());
        return left;
    }

    // A term is either a parenthesized expression or name, operator, constant. An unknown name
    // fails here with its own message, before any row is read.
    NodePtr parseTerm()
    {
        if (peek().kind == Token::Open) {
            take();
            NodePtr inner = parseOr();
            if (take().kind != Token::Close)
                throw syntaxError(m_text);
            return inner;
        }
        const Token name = take();
        if (name.kind != Token::Name)
            throw syntaxError(m_text);
        const int field = m_resolve(name.text);
        if (field < 0)
            throw DataError(QStringLiteral("Поле не найдено: ") + name.text);
        // take stops at End, so a cut-off "a =" yields End as the constant and fails the kind
        // check below.
        const Token op = take();
        const Token constant = take();
        if (op.kind != Token::Op || constant.kind != Token::Constant)
            throw syntaxError(m_text);
        auto node = std::make_unique<FilterExpression::Node>();
        node->kind =
            op.text == u"=" ? FilterExpression::Node::Equal : FilterExpression::Node::NotEqual;
        node->field = field;
        node->constant = constant.text;
        return node;
    }

    // References suffice, because a Parser lives only within parse, while the text and the
    // resolver it was given are still alive.
    const QString& m_text;
    std::vector<Token> m_tokens;
    const FilterExpression::FieldResolver& m_resolve;
    size_t m_pos = 0;
};

} // namespace

FilterExpression::FilterExpression(std::unique_ptr<Node> root) : m_root(std::move(root)) {}

FilterExpression::~FilterExpression() = default;

// The constructor is private, so every expression comes from here; a failed parse throws and no
// expression is made.
std::unique_ptr<FilterExpression> FilterExpression::parse(const QString& text,
                                                          const FieldResolver& resolve)
{
    Parser parser(text, resolve);
    return std::unique_ptr<FilterExpression>(new FilterExpression(parser.parseAll()));
}

bool FilterExpression::matches(const ValueReader& read) const
{
    // The root is never null: each parse step either returns a node or throws.
    return m_root->eval(read);
}
