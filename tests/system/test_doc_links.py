"""Every relative link in the README and the pages under doc/ leads somewhere: to a file or
folder that exists and, with an anchor, to a heading of that page, named as GitHub names it.
The package and install tests check the installed copies the same way."""

import glob
import os
import re
import tempfile
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCES = os.path.normpath(os.path.join(HERE, "..", ".."))

FENCE = re.compile(r"^\s*(```|~~~)")
# A code span, on one line or across a line break within its paragraph.
CODE_SPAN = re.compile(r"`[^`\n]*(?:\n(?![ \t]*\n)[^`\n]*)*`")
# [text](target) and ![text](target), with a title or not; the text may hold one level of
# brackets, and run over a line end.
INLINE_LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\[\]]*\])*\]"
                         r"\(\s*<?([^\s)>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE = re.compile(r"^ {0,3}\[[^\]]+\]:\s*<?([^\s>]+)", re.MULTILINE)
SCHEME = re.compile(r"^([a-zA-Z][a-zA-Z0-9+.-]*:|//)")


def unfenced(text):
    """The text with its fenced blocks blanked out, line ends kept so that line numbers hold."""
    lines, fenced = [], None
    for line in text.split("\n"):
        fence = FENCE.match(line)
        if fenced:
            if fence and fence.group(1) == fenced:
                fenced = None
            lines.append("")
        elif fence:
            fenced = fence.group(1)
            lines.append("")
        else:
            lines.append(line)
    return "\n".join(lines)


def prose(text):
    """The text with fenced blocks and code spans blanked out: a bracket in code is no link."""
    return CODE_SPAN.sub(lambda m: "code" + "\n" * m.group().count("\n"), unfenced(text))


def slug(heading):
    """The anchor GitHub gives a heading: its text as shown, lower case, spaces made hyphens,
    and every character but letters, digits, hyphens and underscores dropped."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)
    text = re.sub(r"[`*]", "", text).strip().lower()
    return re.sub(r"[^\w\- ]", "", text).replace(" ", "-")


def anchors(path):
    """The anchors of a Markdown page: one per heading, the second of a name taking -1, the
    third -2, as GitHub numbers them."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    names = set()
    for line in unfenced(text).split("\n"):
        heading = re.match(r"^ {0,3}#{1,6}\s+(.*?)(?:\s+#+)?\s*$", line)
        if heading:
            base = name = slug(heading.group(1))
            number = 0
            while name in names:
                number += 1
                name = f"{base}-{number}"
            names.add(name)
    return names


def links(path):
    """(line, target) for each link of the page that is not to another site."""
    with open(path, encoding="utf-8") as f:
        text = prose(f.read())
    found = []
    for pattern in (INLINE_LINK, REFERENCE):
        for match in pattern.finditer(text):
            target = match.group(1)
            if not SCHEME.match(target):
                found.append((match.start(), text.count("\n", 0, match.start()) + 1, target))
    return [(line, target) for _, line, target in sorted(found)]


def pages(top):
    return [os.path.join(top, "README.md")] + sorted(glob.glob(os.path.join(top, "doc", "*.md")))


def broken_links(top):
    """Each link in top's README.md and doc/*.md that leads nowhere, as "page:line: target
    (why)", the page named from top."""
    broken = []
    for page in pages(top):
        for line, target in links(page):
            path, _, anchor = target.partition("#")
            path = urllib.parse.unquote(path)
            where = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
            why = None
            if not target:
                why = "empty"
            elif path.startswith("/"):
                why = "an absolute path"
            elif os.path.commonpath([top, where]) != top:
                why = "outside the tree"
            elif not os.path.exists(where):
                why = "no such file"
            elif anchor and not where.endswith(".md"):
                why = "an anchor in a page that is not Markdown"
            elif anchor and anchor not in anchors(where):
                why = "no such heading"
            if why:
                broken.append(f"{os.path.relpath(page, top)}:{line}: {target} ({why})")
    return broken


def check_installed_documents(test, docs):
    """The README and the pages under doc/ installed in `docs` as they lie in the sources, and
    every link among them whole there too."""
    for page in pages(SOURCES):
        name = os.path.relpath(page, SOURCES)
        test.assertTrue(os.path.isfile(os.path.join(docs, name)), f"{name} is not installed")
    test.assertEqual(broken_links(docs), [])


class DocumentLinks(unittest.TestCase):
    maxDiff = None

    def test_every_link_in_the_readme_and_doc_leads_somewhere(self):
        self.assertGreater(len(pages(SOURCES)), 1)
        self.assertEqual(broken_links(SOURCES), [])

    def test_a_link_that_leads_nowhere_is_found(self):
        readme = """# Top, `one` *two*

## Top, `one` *two*

```sh
## Top, `one` *two*
[fenced](nowhere.md)
```

Good: [a](doc/page.md), [b](doc/page.md#keys-and-the-rest), [c](#top-one-two-1),
[d across
a line](doc/), [e](https://example.org/nowhere), ![f](doc/page.md "title"),
`[in code](nowhere.md)`, [g][ref].

Bad: [h](doc/gone.md), [i](doc/page.md#no-such), [j](#top-one-two-2), [k](../outside.md),
[l](/abs.md), [m](LICENSE#terms).

[ref]: doc/page.md#keys-and-the-rest
"""
        page = "# Keys, and the rest\n\n[top](../README.md#top-one-two), [n](../README.md#keys)\n"
        with tempfile.TemporaryDirectory() as top:
            os.mkdir(os.path.join(top, "doc"))
            for name, text in [("README.md", readme), ("doc/page.md", page), ("LICENSE", "")]:
                with open(os.path.join(top, name), "w", encoding="utf-8") as f:
                    f.write(text)
            self.assertEqual(broken_links(top), [
                "README.md:15: doc/gone.md (no such file)",
                "README.md:15: doc/page.md#no-such (no such heading)",
                "README.md:15: #top-one-two-2 (no such heading)",
                "README.md:15: ../outside.md (outside the tree)",
                "README.md:16: /abs.md (an absolute path)",
                "README.md:16: LICENSE#terms (an anchor in a page that is not Markdown)",
                "doc/page.md:3: ../README.md#keys (no such heading)",
            ])


if __name__ == "__main__":
    unittest.main()
