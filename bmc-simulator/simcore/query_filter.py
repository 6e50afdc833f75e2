# SPDX-License-Identifier: Apache-2.0
"""$filter expressions on a collection's members: comparisons (eq, ne, gt, ge,
lt, le) of a property path (A/B) with a string ('it''s'), number, true, false or
null, joined by and, or, not and parentheses."""

import re

COMPARISONS = {
    "eq": lambda a, b: a == b,
    "ne": lambda a, b: a != b,
    "gt": lambda a, b: _ordered(a, b) and a > b,
    "ge": lambda a, b: _ordered(a, b) and a >= b,
    "lt": lambda a, b: _ordered(a, b) and a < b,
    "le": lambda a, b: _ordered(a, b) and a <= b,
}
LOGIC = ("and", "or", "not")
LITERALS = {"true": True, "false": False, "null": None}
TOKEN = re.compile(r"\s*(?:(\()|(\))|'((?:[^']|'')*)'|(-?\d+(?:\.\d+)?)(?![\w.])|([A-Za-z_@#][\w@#./]*))")


class FilterError(ValueError):
    """The expression cannot be read."""


def _ordered(a, b) -> bool:
    numbers = all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in (a, b))
    return numbers or (isinstance(a, str) and isinstance(b, str))


def _tokens(text: str) -> list:
    tokens, position = [], 0
    text = text.rstrip()
    while position < len(text):
        match = TOKEN.match(text, position)
        if not match:
            raise FilterError(f"cannot read the filter from '{text[position:].strip()}'")
        opening, closing, string, number, word = match.groups()
        if opening or closing:
            tokens.append(("paren", opening or closing))
        elif string is not None:
            tokens.append(("value", string.replace("''", "'")))
        elif number is not None:
            tokens.append(("value", float(number) if "." in number else int(number)))
        elif word in LITERALS:
            tokens.append(("value", LITERALS[word]))
        elif word in COMPARISONS or word in LOGIC:
            tokens.append(("word", word))
        else:
            tokens.append(("property", word))
        position = match.end()
    return tokens


class _Parser:
    def __init__(self, tokens):
        self.tokens, self.at, self.logic_used = tokens, 0, False

    def peek(self):
        return self.tokens[self.at] if self.at < len(self.tokens) else (None, None)

    def take(self):
        token = self.peek()
        self.at += 1
        return token

    def joined(self, word, lower):
        left = lower()
        while self.peek() == ("word", word):
            self.take()
            self.logic_used = True
            left = (word, left, lower())
        return left

    def either(self):
        return self.joined("or", self.both)

    def both(self):
        return self.joined("and", self.negated)

    def negated(self):
        if self.peek() == ("word", "not"):
            self.take()
            self.logic_used = True
            return ("not", self.negated())
        if self.peek() == ("paren", "("):
            self.take()
            self.logic_used = True
            inner = self.either()
            if self.take() != ("paren", ")"):
                raise FilterError("a parenthesis is not closed")
            return inner
        return self.comparison()

    def operand(self):
        kind, value = self.take()
        if kind not in ("value", "property"):
            raise FilterError("a comparison needs a property or a value on each side")
        return (kind, value)

    def comparison(self):
        left = self.operand()
        kind, word = self.take()
        if kind != "word" or word not in COMPARISONS:
            raise FilterError("a comparison needs one of eq, ne, gt, ge, lt, le")
        return ("compare", word, left, self.operand())


def parse(text: str):
    """(expression, whether it uses and/or/not/parentheses); FilterError when unreadable."""
    parser = _Parser(_tokens(text))
    if not parser.tokens:
        raise FilterError("the filter is empty")
    expression = parser.either()
    if parser.at != len(parser.tokens):
        raise FilterError("the filter goes on after a complete expression")
    return expression, parser.logic_used


def _property(body, path: str):
    value = body
    for segment in path.split("/"):
        if isinstance(value, dict) and segment in value:
            value = value[segment]
            continue
        # Dotted paths (Oem.Vendor.Name) are read as slashes too.
        if "." in segment and isinstance(value, dict):
            value = _property(value, segment.replace(".", "/"))
            continue
        return None
    return value


def matches(expression, body) -> bool:
    kind = expression[0]
    if kind == "or":
        return matches(expression[1], body) or matches(expression[2], body)
    if kind == "and":
        return matches(expression[1], body) and matches(expression[2], body)
    if kind == "not":
        return not matches(expression[1], body)
    _, word, left, right = expression
    values = [_property(body, v) if k == "property" else v for k, v in (left, right)]
    return COMPARISONS[word](*values)
