// The editor's map document: where each edited value lies in a Tiled map's
// JSON or XML text, and the text with the edits put back in place, styled
// like what surrounds them.

#include "host/dev/MapDocument.hpp"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

namespace tiled {

namespace {

// Doubles as "not there" in the spans: XNode::closeB stays npos for an element closed by "/>", and
// XNode::slash stays npos for one with a closing tag.
constexpr size_t npos = std::string::npos;
// Deeper nesting than any map has is refused before it can exhaust the stack.
constexpr int kMaxDepth = 200;

// ---- the JSON text's structure ----

struct JNode {
    // The kind is also what callers test before using a node as a list or an object, since the
    // text may hold a different kind of value under a known key.
    char kind = 0; // '{' '[' '"' 'n' (number) 'l' (true, false, null)
    // Half-open [b, e) offsets into the text. For a string they include both quotes, for a list or
    // object both brackets, so an edit inside them works with b + 1 and e - 1.
    size_t b = 0, e = 0;
    // Indices into JScan::nodes, in text order: a list's entries or an object's values. For an
    // object, kids, keys, kb and ke run in parallel, so keys[i] names kids[i]; for a list the
    // three key vectors stay empty.
    std::vector<int> kids;
    std::vector<std::string> keys;
    std::vector<size_t> kb, ke; // each key's token
};

// Walks the JSON text once by recursive descent and records where each value and key lies. It
// checks just enough grammar to find the boundaries, because LoadMapDocument runs it after
// ParseTiled has taken the same text. It holds a reference, so the text must outlive the scan; the
// nodes themselves hold offsets and can be moved out.
struct JScan {
    const std::string &t;
    std::vector<JNode> nodes;
    size_t p = 0;
    explicit JScan(const std::string &text) : t(text) {}

    void Ws()
    {
        while (p < t.size() && (t[p] == ' ' || t[p] == '\n' || t[p] == '\r' || t[p] == '\t')) ++p;
    }
    // Expects p on the opening quote and leaves it just past the closing one; false when either is
    // missing.
    bool String()
    {
        if (p >= t.size() || t[p] != '"')
            return false;
        for (++p; p < t.size(); ++p) {
            if (t[p] == '\\')
                ++p;
            else if (t[p] == '"') {
                ++p;
                return true;
            }
        }
        return false;
    }
    // Records the value at p and, through recursion, those inside it; returns its index or -1. The
    // scan stops right behind the value, so text after the root is not looked at.
    int Value(int depth)
    {
        Ws();
        if (p >= t.size() || depth > kMaxDepth)
            return -1;
        // The node is reached as nodes[id] throughout instead of by a reference, because the
        // recursive calls append to nodes and may move its storage. Taking the slot before the
        // children also puts a parent ahead of its kids, with the root at index 0.
        const int id = (int)nodes.size();
        nodes.emplace_back();
        nodes[id].b = p;
        const char c = t[p];
        if (c == '{' || c == '[') {
            nodes[id].kind = c;
            ++p;
            Ws();
            const char close = c == '{' ? '}' : ']';
            if (p < t.size() && t[p] == close) {
                ++p;
            } else {
                for (;;) {
                    if (c == '{') {
                        Ws();
                        const size_t kb = p;
                        if (!String())
                            return -1;
                        const size_t ke = p;
                        Ws();
                        if (p >= t.size() || t[p] != ':')
                            return -1;
                        ++p;
                        std::string key;
                        const Json k = Json::parse(t.substr(kb, ke - kb), nullptr, false);
                        if (k.is_string())
                            key = k.get<std::string>();
                        nodes[id].keys.push_back(key);
                        nodes[id].kb.push_back(kb);
                        nodes[id].ke.push_back(ke);
                    }
                    // Pushed after the key, so that kids and keys stay the same length. After a
                    // comma the loop demands another entry, which is why [1,] fails here: Value
                    // meets the bracket and returns -1.
                    const int kid = Value(depth + 1);
                    if (kid < 0)
                        return -1;
                    nodes[id].kids.push_back(kid);
                    Ws();
                    if (p < t.size() && t[p] == ',') {
                        ++p;
                        continue;
                    }
                    if (p < t.size() && t[p] == close) {
                        ++p;
                        break;
                    }
                    return -1;
                }
            }
        } else if (c == '"') {
            nodes[id].kind = '"';
            if (!String())
                return -1;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            // The run of number characters is taken without checking its form. strchr also finds
            // the terminating zero of its list, hence the extra test of t[p]: without it a zero
            // byte in the text would count as part of the number.
            nodes[id].kind = 'n';
            while (p < t.size() && strchr("-+.eE0123456789", t[p]) && t[p]) ++p;
        } else if (c == 't' || c == 'f' || c == 'n') {
            nodes[id].kind = 'l';
            while (p < t.size() && t[p] >= 'a' && t[p] <= 'z') ++p;
        } else {
            return -1;
        }
        nodes[id].e = p;
        return id;
    }
};

// Gives the member's position within keys and kids, not a node index; for the node itself use
// JKid. A negative obj or a node that is no object gives -1, so lookups can be chained without
// testing each step.
int JMember(const std::vector<JNode> &nodes, int obj, const char *key)
{
    if (obj < 0 || nodes[(size_t)obj].kind != '{')
        return -1;
    const JNode &n = nodes[(size_t)obj];
    for (size_t i = 0; i < n.keys.size(); ++i)
        if (n.keys[i] == key)
            return (int)i;
    return -1;
}

// Gives the node index of a member's value, or -1 when the object or the member is missing.
int JKid(const std::vector<JNode> &nodes, int obj, const char *key)
{
    const int m = JMember(nodes, obj, key);
    return m < 0 ? -1 : nodes[(size_t)obj].kids[(size_t)m];
}

// ---- the XML text's structure ----

struct XAttr {
    std::string name;
    // The value in [vb, ve) is the raw text, with entities left undecoded. The closing quote
    // stands at ve, so ve + 1 is the first position after the attribute.
    size_t nb = 0, vb = 0, ve = 0; // name start; value inside the quotes
};

// In <data a="1">5</data> the offsets are b 0, nameEnd 5, attribute nb 6, vb 9, ve 10, then tagEnd
// 12 (past the opening tag's bracket), closeB 13 and e 20 (past the closing tag). For an element
// closed by "/>" tagEnd equals e.
struct XNode {
    std::string name;
    size_t b = 0, nameEnd = 0, attrsEnd = 0, tagEnd = 0, closeB = npos, e = 0;
    size_t slash = npos; // the "/>" of an empty element
    std::vector<XAttr> attrs;
    std::vector<int> kids; // elements only
};

// Looser than XML's own rule for names: whatever is not a blank, a slash, a closing bracket, an
// equals sign or a zero byte belongs to the name. This is enough to find where a name ends.
bool NameChar(char c)
{
    return !(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/' || c == '>' || c == '=' || c == '\0');
}

// The XML counterpart of JScan: it records offsets of elements and attributes and keeps no
// character data. It too relies on ParseTiled having read the text first; a closing tag, for one,
// is taken as the end of the current element without comparing names.
struct XScan {
    const std::string &t;
    std::vector<XNode> nodes;
    size_t p = 0;
    explicit XScan(const std::string &text) : t(text) {}

    // Moves p past the next occurrence of close, searching from p on; p stays put when there is
    // none.
    bool Skip(const char *close)
    {
        const size_t at = t.find(close, p);
        if (at == npos)
            return false;
        p = at + strlen(close);
        return true;
    }
    void Ws()
    {
        while (p < t.size() && (t[p] == ' ' || t[p] == '\n' || t[p] == '\r' || t[p] == '\t')) ++p;
    }
    // Comments, processing instructions and a document type; false at
    // anything else that is not an element.
    bool Misc()
    {
        if (t.compare(p, 4, "<!--") == 0)
            return Skip("-->");
        // A CDATA section is skipped whole, so that a bracket inside it is not taken for the start
        // of an element.
        if (t.compare(p, 9, "<![CDATA[") == 0)
            return Skip("]]>");
        if (t.compare(p, 2, "<?") == 0)
            return Skip("?>");
        if (t.compare(p, 2, "<!") == 0) {
            const size_t close = t.find('>', p);
            if (close == npos || t.find('[', p) < close)
                return false; // a document type with its own declarations is no Tiled file
            p = close + 1;
            return true;
        }
        return false;
    }
    // Records the element whose opening bracket is at p, with its children, and leaves p behind
    // it; returns its index or -1.
    int Element(int depth)
    {
        if (depth > kMaxDepth || p >= t.size() || t[p] != '<')
            return -1;
        // The slot is reserved before the children are scanned, but the element is built in the
        // local n and copied in at the end: Element calls itself and appends to nodes, which would
        // invalidate a reference into the vector.
        const int id = (int)nodes.size();
        nodes.emplace_back();
        XNode n;
        n.b = p++;
        const size_t nb = p;
        while (p < t.size() && NameChar(t[p])) ++p;
        n.name = t.substr(nb, p - nb);
        n.nameEnd = n.attrsEnd = p;
        for (;;) {
            Ws();
            if (p >= t.size())
                return -1;
            if (t[p] == '/') {
                if (p + 1 >= t.size() || t[p + 1] != '>')
                    return -1;
                n.slash = p;
                p += 2;
                n.tagEnd = n.e = p;
                nodes[(size_t)id] = n;
                return id;
            }
            if (t[p] == '>') {
                n.tagEnd = ++p;
                break;
            }
            XAttr a;
            a.nb = p;
            while (p < t.size() && NameChar(t[p])) ++p;
            a.name = t.substr(a.nb, p - a.nb);
            Ws();
            if (p >= t.size() || t[p] != '=')
                return -1;
            ++p;
            Ws();
            if (p >= t.size() || (t[p] != '"' && t[p] != '\''))
                return -1;
            // Either quote character may open a value, and only the same one ends it, so a value
            // in single quotes may contain double quotes.
            const char q = t[p++];
            a.vb = p;
            const size_t close = t.find(q, p);
            if (close == npos)
                return -1;
            a.ve = close;
            p = close + 1;
            n.attrsEnd = p;
            n.attrs.push_back(a);
        }
        // Searching for the next opening bracket passes over the character data between children,
        // such as indentation or the tile numbers of a data element.
        for (;;) {
            const size_t lt = t.find('<', p);
            if (lt == npos)
                return -1;
            p = lt;
            if (t.compare(p, 2, "</") == 0) {
                n.closeB = p;
                if (!Skip(">"))
                    return -1;
                n.e = p;
                break;
            }
            // The conditional index keeps the look-ahead inside the text when the bracket is its
            // last character. That case then goes on to Element, which fails at the end of the
            // text.
            if (t[p + 1 < t.size() ? p + 1 : p] == '!' || t[p + 1 < t.size() ? p + 1 : p] == '?') {
                if (!Misc())
                    return -1;
                continue;
            }
            const int kid = Element(depth + 1);
            if (kid < 0)
                return -1;
            n.kids.push_back(kid);
        }
        nodes[(size_t)id] = n;
        return id;
    }
    // Passes over the XML declaration, comments and a simple document type, then scans the root
    // element. What follows the root is not read.
    int Document()
    {
        for (;;) {
            Ws();
            if (p >= t.size())
                return -1;
            if (t.compare(p, 2, "<?") == 0 || t.compare(p, 2, "<!") == 0) {
                if (!Misc())
                    return -1;
                continue;
            }
            return Element(0);
        }
    }
};

// The pointer leads into the node's own attribute vector, so it is good only as long as the nodes
// are neither moved nor changed.
const XAttr *XFind(const XNode &n, const char *name)
{
    for (const XAttr &a : n.attrs)
        if (a.name == name)
            return &a;
    return nullptr;
}

// Unlike JKid this takes no -1: node must be a valid index. The first child of that name counts.
int XChild(const std::vector<XNode> &nodes, int node, const char *name)
{
    for (int k : nodes[(size_t)node].kids)
        if (nodes[(size_t)k].name == name)
            return k;
    return -1;
}

} // namespace

// ---- what was loaded, and where ----

struct MapSpans {
    // Decides which of j and x is filled. The node numbers below index that one vector; the other
    // stays empty.
    Format format = Format::Json;
    std::vector<JNode> j;
    std::vector<XNode> x;
    int root = -1;
    // Passed to EncodeTileData when a base64 layer is written again. It stays -1 when the map
    // names no level; a level from the file is held to -1..22.
    int compressionLevel = -1;
    // The counter as the file has it, which may lag behind the ids in use. When the file has none,
    // haveNextObjectId stays false and NextObjectId adds none.
    long long nextObjectId = 0;
    bool haveNextObjectId = false;
    struct Layer {
        int node = -1;
        bool base64 = false;
        Compression compression = Compression::None;
        size_t coreB = 0, coreE = 0;                    // base64 text; CSV as a whole (XML)
        std::vector<std::pair<size_t, size_t>> cells;   // each CSV number, when in order
        // The ids as loaded. TileLayers compares the document's ids against them to find what was
        // edited.
        std::vector<uint32_t> original;
        int width = 0;
    };
    // Runs in parallel with doc->layers, tile layers inside groups included: entry i of both is
    // the same layer, so layers must not be reordered or removed in the document.
    std::vector<Layer> layers;
    struct Group {
        int node = -1;    // JSON: the layer object; XML: the objectgroup element
        int objects = -1; // JSON: its "objects" list
    };
    // Parallel to doc->groups; MapObject::group is an index into both.
    std::vector<Group> groups;
    struct Obj {
        int node = -1;
        // The object as the file has it, the baseline for finding moved objects and changed
        // properties.
        MapObject loaded;
    };
    // Matches the first entries of doc->objects one to one. A loaded object is therefore deleted
    // by setting its deleted flag, never by erasing it, and new objects go behind the loaded ones;
    // anything else would pair objects with the wrong text.
    std::vector<Obj> objects;
};

namespace {

// A value as JSON text, for a message (never throws on bad UTF-8).
std::string Text(const Json &v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Walks two views of the same map in step: the values ParseTiled read and the spans the scanners
// found. It pairs them by position, fills the document and MapSpans together, and fails as soon as
// the two views cannot be matched.
struct Loader {
    const std::string &text;
    MapDocument *doc;
    MapSpans *spans;
    std::string *error;

    // Returns false so that a caller can set the message and give up in one statement.
    bool Fail(const std::string &why)
    {
        *error = why;
        return false;
    }

    std::string LayerName(const Json &layer)
    {
        return layer.contains("name") && layer["name"].is_string() ? layer["name"].get<std::string>() : std::string();
    }

    // Appends the layer's ids to *ids, which must start empty because its size also names the
    // offending tile in the message. The data must be a list here even for a base64 layer, whose
    // string form is seen only in the text's spans.
    bool TileIds(const Json &layer, std::vector<uint32_t> *ids)
    {
        const std::string where = "layer " + QuotedName(LayerName(layer));
        // A layer may leave out its size, but a size that is given must equal the map's: a cell's
        // index is taken as row times map width plus column.
        const Json *w = layer.contains("width") ? &layer["width"] : nullptr;
        const Json *h = layer.contains("height") ? &layer["height"] : nullptr;
        if ((w && (!w->is_number_integer() || w->get<long long>() != doc->width)) ||
            (h && (!h->is_number_integer() || h->get<long long>() != doc->height)))
            return Fail(where + " is " + (w ? Text(*w) : std::string("?")) + "x" + (h ? Text(*h) : std::string("?")) +
                        " tiles; the map is " + std::to_string(doc->width) + "x" + std::to_string(doc->height));
        if (!layer.contains("data") || !layer["data"].is_array() ||
            layer["data"].size() != (size_t)doc->width * (size_t)doc->height)
            return Fail(where + ": tile data must be a list of " +
                        std::to_string((size_t)doc->width * (size_t)doc->height) + " tiles");
        ids->reserve(layer["data"].size());
        for (const Json &g : layer["data"]) {
            // Negative and fractional numbers are not of the unsigned kind and are refused. The
            // value is compared as 64 bits, since a cast first would turn 4294967296 into tile 0.
            // The full 32-bit range is allowed because Tiled keeps flip flags in the top bits.
            if (!g.is_number_unsigned() || g.get<uint64_t>() > 0xFFFFFFFFull)
                return Fail(where + ": tile " + std::to_string(ids->size()) + " is not a tile id");
            ids->push_back((uint32_t)g.get<uint64_t>());
        }
        return true;
    }

    // CSV numbers of [b, e) in order; false when the text holds anything else.
    bool CsvCells(size_t b, size_t e, std::vector<std::pair<size_t, size_t>> *cells)
    {
        // For "12, 7" the cells are [0, 2) and [4, 5). Anything but digits, commas and blanks
        // empties the list again, so the caller never sees a partial one.
        for (size_t p = b; p < e;) {
            const char c = text[p];
            if (c >= '0' && c <= '9') {
                const size_t s = p;
                while (p < e && text[p] >= '0' && text[p] <= '9') ++p;
                cells->push_back({s, p});
            } else if (c == ',' || c == ' ' || c == '\n' || c == '\r' || c == '\t') {
                ++p;
            } else {
                cells->clear();
                return false;
            }
        }
        return true;
    }

    // Reads one object and adds it to the document and to the spans at once, which keeps both
    // lists aligned. Name, size and shape are not read; they survive an edit because their text is
    // left alone.
    bool Object(const Json &o, int node, int group, const std::string &groupName)
    {
        MapObject m;
        m.group = group;
        const std::string where = "object layer " + QuotedName(groupName);
        if (!o.is_object() || !o.contains("id") || !o["id"].is_number_integer())
            return Fail(where + ": an object has no whole-number 'id'");
        m.id = o["id"].get<long long>();
        const std::string ow = "object " + std::to_string(m.id);
        if (o.contains("type") && o["type"].is_string())
            m.type = o["type"].get<std::string>();
        // The class counts only when the type is missing or empty.
        if (m.type.empty() && o.contains("class") && o["class"].is_string())
            m.type = o["class"].get<std::string>();
        for (const char *k : {"x", "y"}) {
            if (!o.contains(k))
                continue;
            if (!o[k].is_number())
                return Fail(ow + ": '" + k + "' is not a number");
            (k[0] == 'x' ? m.x : m.y) = o[k].get<double>();
        }
        if (o.contains("properties")) {
            if (!o["properties"].is_array())
                return Fail(ow + ": 'properties' is not a list");
            for (const Json &p : o["properties"])
                if (p.is_object() && p.contains("name") && p["name"] == "property" && p.contains("value")) {
                    // The value is held as a whole number and written back with type int, so a
                    // fractional or text value is refused at loading instead of being changed on
                    // saving.
                    if (!p["value"].is_number_integer())
                        return Fail(ow + ": property 'property' is not a whole number");
                    m.hasProperty = true;
                    m.property = p["value"].get<long long>();
                }
        }
        doc->objects.push_back(m);
        // The same values go into both lists: the document's copy is the one to edit, the span's
        // copy stays as the baseline.
        spans->objects.push_back({node, m});
        return true;
    }

    // Reads one tile layer and picks how TileLayers will write it back: base64 text is replaced as
    // a whole, listed numbers one by one, and XML's CSV as a whole when its numbers cannot be
    // located.
    bool TileLayer(const Json &layer, int node)
    {
        MapTileLayer l;
        l.name = LayerName(layer);
        if (layer.contains("properties") && layer["properties"].is_array())
            for (const Json &p : layer["properties"])
                if (p.is_object() && p.contains("name") && p["name"] == "plane" && p.contains("value") &&
                    p["value"].is_string())
                    l.plane = p["value"].get<std::string>();
        if (!TileIds(layer, &l.ids))
            return false;
        MapSpans::Layer s;
        s.node = node;
        // Has to be copied before l is moved into the document below.
        s.original = l.ids;
        s.width = doc->width;
        const std::string where = "layer " + QuotedName(l.name);
        if (spans->format == Format::Json) {
            const std::vector<JNode> &j = spans->j;
            const int data = JKid(j, node, "data");
            if (data < 0)
                return Fail(where + " has no tile data");
            if (j[(size_t)data].kind == '"') {
                s.base64 = true;
                // The span leaves out the quotes, which stay in the file. Base64 text has no
                // character that JSON would need escaped, so it can be put between them as it is.
                s.coreB = j[(size_t)data].b + 1;
                s.coreE = j[(size_t)data].e - 1;
                const int comp = JKid(j, node, "compression");
                if (comp >= 0) {
                    // Parsing the token removes its quotes and any escapes before the name is
                    // compared.
                    const Json c = Json::parse(text.substr(j[(size_t)comp].b, j[(size_t)comp].e - j[(size_t)comp].b),
                                               nullptr, false);
                    if (!c.is_string() || !ParseCompression(c.get<std::string>(), &s.compression))
                        return Fail(where + ": unknown tile data compression");
                }
            } else {
                for (int k : j[(size_t)data].kids) s.cells.push_back({j[(size_t)k].b, j[(size_t)k].e});
            }
        } else {
            const std::vector<XNode> &x = spans->x;
            const int data = XChild(x, node, "data");
            // A data element closed by "/>" has no closeB and so no place where tile data could
            // lie.
            if (data < 0 || x[(size_t)data].closeB == npos)
                return Fail(where + " has no tile data");
            const XNode &d = x[(size_t)data];
            const XAttr *enc = XFind(d, "encoding");
            const std::string encoding = enc ? text.substr(enc->vb, enc->ve - enc->vb) : std::string();
            if (encoding == "base64") {
                s.base64 = true;
                const XAttr *comp = XFind(d, "compression");
                if (comp && !ParseCompression(text.substr(comp->vb, comp->ve - comp->vb), &s.compression))
                    return Fail(where + ": unknown tile data compression");
                // The blanks around the base64 text are left outside the span, so the line breaks
                // and indentation next to the tags survive a rewrite.
                size_t b = d.tagEnd, e = d.closeB;
                while (b < e && strchr(" \t\r\n", text[b])) ++b;
                while (e > b && strchr(" \t\r\n", text[e - 1])) --e;
                s.coreB = b;
                s.coreE = e;
            } else if (encoding == "csv") {
                s.coreB = d.tagEnd;
                s.coreE = d.closeB;
                // The result needs no test: on failure the cells are left empty, and for XML that
                // selects rewriting [coreB, coreE) as a whole.
                CsvCells(d.tagEnd, d.closeB, &s.cells);
            } else {
                return Fail(where + ": tile data as XML elements cannot be edited; save the map with tile layer "
                                    "format CSV or base64");
            }
        }
        // Numbers written otherwise than the reader read them (entities,
        // CDATA) are rewritten whole.
        if (!s.base64 && s.cells.size() != l.ids.size())
            s.cells.clear();
        // One mismatch drops the whole list, because an edit finds its number by index and a
        // shifted list would change the wrong tile.
        for (size_t i = 0; i < s.cells.size(); ++i)
            if (strtoull(text.substr(s.cells[i].first, s.cells[i].second - s.cells[i].first).c_str(), nullptr, 10) !=
                l.ids[i]) {
                s.cells.clear();
                break;
            }
        // JSON layers set no coreB and coreE for a list, so there is no whole rewrite to fall back
        // on. A map has at least one tile, so an empty list of cells means they could not be
        // matched, not that the layer is empty.
        if (!s.base64 && s.cells.empty() && spans->format == Format::Json)
            return Fail(where + ": tile data cannot be edited in place");
        doc->layers.push_back(std::move(l));
        spans->layers.push_back(std::move(s));
        return true;
    }

    // Adds the group first and then its objects, each carrying the group's index. A group without
    // an objects list is accepted with objects at -1, and Objects() creates the list when
    // something is added.
    bool ObjectGroup(const Json &layer, int node)
    {
        const int group = (int)doc->groups.size();
        const std::string name = LayerName(layer);
        doc->groups.push_back(name);
        MapSpans::Group g;
        g.node = node;
        std::vector<int> objectNodes;
        if (spans->format == Format::Json) {
            g.objects = JKid(spans->j, node, "objects");
            if (g.objects >= 0 && spans->j[(size_t)g.objects].kind == '[')
                objectNodes = spans->j[(size_t)g.objects].kids;
            else
                g.objects = -1;
        } else {
            for (int k : spans->x[(size_t)node].kids)
                if (spans->x[(size_t)k].name == "object")
                    objectNodes.push_back(k);
        }
        spans->groups.push_back(g);
        // Gives the reference below something to bind to that lives until the end of the function
        // when the layer has no objects list.
        const Json empty = Json::array();
        const Json &objects = layer.contains("objects") && layer["objects"].is_array() ? layer["objects"] : empty;
        // Values and text nodes are paired by position alone, so equal counts are the condition
        // for the loop that follows.
        if (objects.size() != objectNodes.size())
            return Fail("object layer " + QuotedName(name) + ": its objects cannot be told apart");
        for (size_t i = 0; i < objects.size(); ++i)
            if (!Object(objects[i], objectNodes[i], group, name))
                return false;
        return true;
    }

    // The layers list (JSON: a list node; XML: the element holding them).
    bool Layers(const Json &layers, int node, int depth)
    {
        if (depth > kMaxDepth)
            return Fail("layers are nested too deep");
        std::vector<int> nodes;
        if (spans->format == Format::Json) {
            if (node >= 0 && spans->j[(size_t)node].kind == '[')
                nodes = spans->j[(size_t)node].kids;
        } else {
            for (int k : spans->x[(size_t)node].kids) {
                const std::string &n = spans->x[(size_t)k].name;
                // Image layers are counted although nothing in them is edited: leaving them out
                // would shift the pairing of the layers behind them.
                if (n == "layer" || n == "objectgroup" || n == "imagelayer" || n == "group")
                    nodes.push_back(k);
            }
        }
        if (!layers.is_array() || layers.size() != nodes.size())
            return Fail("the map's layers cannot be told apart");
        for (size_t i = 0; i < layers.size(); ++i) {
            const Json &layer = layers[i];
            const std::string type = layer.is_object() && layer.contains("type") && layer["type"].is_string()
                                         ? layer["type"].get<std::string>()
                                         : std::string();
            if (type == "tilelayer") {
                if (!TileLayer(layer, nodes[i]))
                    return false;
            } else if (type == "objectgroup") {
                if (!ObjectGroup(layer, nodes[i]))
                    return false;
            } else if (type == "group" && layer.contains("layers")) {
                // In JSON a group keeps its children in a "layers" list of its own; in XML the
                // group element holds them directly. A missing JSON list gives -1, which the call
                // treats as no nodes.
                const int inner = spans->format == Format::Json ? JKid(spans->j, nodes[i], "layers") : nodes[i];
                if (!Layers(layer["layers"], inner, depth + 1))
                    return false;
            }
        }
        return true;
    }
};

// ---- writing ----

struct Edit {
    // Replaces [b, e) of the loaded text with text: b equal to e inserts, an empty text deletes.
    // Offsets refer to the loaded text and are not shifted by other edits; MapDocumentText applies
    // them together.
    size_t b, e;
    std::string text;
};

// Writes 32.0 as 32 and other values with the fewest digits that read back as the same double.
// 10.25 gives 1e+01, 10 and 10.2 at one to three digits, then 10.25 at four, which is kept.
// Seventeen digits suffice for a double, so the loop ends with an exact text.
std::string Number(double v)
{
    char buf[40];
    // The limit of 1e15 keeps the cast to long long well within range.
    if (v == floor(v) && fabs(v) < 1e15) {
        snprintf(buf, sizeof(buf), "%lld", (long long)v);
        return buf;
    }
    for (int precision = 1; precision <= 17; ++precision) {
        snprintf(buf, sizeof(buf), "%.*g", precision, v);
        if (strtod(buf, nullptr) == v)
            break;
    }
    return buf;
}

// The result includes the quotes. Invalid UTF-8 is replaced instead of making dump throw.
std::string JsonString(const std::string &s) { return Json(s).dump(-1, ' ', false, Json::error_handler_t::replace); }

// Meant for values between double quotes, as the Writer puts around the attributes it adds; an
// apostrophe needs no escape there.
std::string XmlEscape(const std::string &s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Compares the document with its baseline and collects edits. It never touches the loaded text or
// the spans, so each method sees the file as loaded, whatever edits were queued before, and the
// layout to imitate is read from there.
struct Writer {
    const MapDocument &doc;
    const MapSpans &s;
    const std::string &t;
    std::vector<Edit> edits;

    // Gives an empty string for a reversed or out-of-range span instead of letting substr throw.
    std::string Text(size_t b, size_t e) const { return b <= e && e <= t.size() ? t.substr(b, e - b) : std::string(); }

    // The whitespace before position p, back to the previous non-blank.
    size_t WsStart(size_t p) const
    {
        while (p > 0 && strchr(" \t\r\n", t[p - 1]) && t[p - 1]) --p;
        return p;
    }
    std::string WsBefore(size_t p) const { return Text(WsStart(p), p); }

    // ---- JSON ----

    const JNode &J(int n) const { return s.j[(size_t)n]; }

    // Byte order, as std::string compares. An object with no keys or one key counts as sorted, so
    // a new member goes to its alphabetical place there too.
    bool SortedKeys(const JNode &o) const
    {
        for (size_t i = 1; i < o.keys.size(); ++i)
            if (o.keys[i] < o.keys[i - 1])
                return false;
        return true;
    }

    // Copied from the first member, from the end of its key to the start of its value: for "id": 3
    // that is a colon and a space.
    std::string KvSep(const JNode &o) const
    {
        return o.keys.empty() ? std::string(":") : Text(o.ke[0], J(o.kids[0]).b);
    }
    // The text between the first value and the second key: the comma with the line break and
    // indentation behind it. With a single member there is nothing to copy, and a bare comma is
    // used.
    std::string MemberSep(const JNode &o) const
    {
        return o.keys.size() < 2 ? std::string(",") : Text(J(o.kids[0]).e, o.kb[1]);
    }

    // Sets a member's value, adding the member where Tiled's alphabetical
    // order puts it (or last, in a file whose keys are in another order).
    void SetMember(int obj, const char *key, const std::string &value)
    {
        const JNode &o = J(obj);
        const int m = JMember(s.j, obj, key);
        if (m >= 0) {
            const JNode &v = J(o.kids[(size_t)m]);
            edits.push_back({v.b, v.e, value});
            return;
        }
        const std::string member = JsonString(key) + KvSep(o) + value;
        if (o.keys.empty()) {
            edits.push_back({o.b + 1, o.b + 1, member});
            return;
        }
        // The member count stands for "append at the end" and is kept when the file's keys are
        // unsorted or none sorts after the new one.
        size_t before = o.keys.size();
        if (SortedKeys(o))
            for (size_t i = 0; i < o.keys.size(); ++i)
                if (o.keys[i] > key) {
                    before = i;
                    break;
                }
        if (before == o.keys.size()) {
            // Taken between the last two members, so that the new one is set off the way the last
            // one is.
            const std::string sep =
                o.keys.size() >= 2 ? Text(J(o.kids[o.keys.size() - 2]).e, o.kb.back()) : MemberSep(o);
            edits.push_back({J(o.kids.back()).e, J(o.kids.back()).e, sep + member});
        } else {
            // Adding properties to {"id": 3, "x": 16} finds x as the first greater key. The
            // separator before x, a comma and a space, is copied behind the new member, giving id,
            // properties, x. Ahead of the first key there is no gap to copy, so MemberSep supplies
            // one.
            const std::string sep = before > 0 ? Text(J(o.kids[before - 1]).e, o.kb[before]) : MemberSep(o);
            edits.push_back({o.kb[before], o.kb[before], member + sep});
        }
    }

    // An object of the template's layout with the given members: each
    // member the template has takes its place, the rest follow.
    std::string ObjectLike(int tpl, const std::vector<std::pair<std::string, std::string>> &members) const
    {
        std::string inner;
        // Defaults for a map without a template: everything on one line with no blanks.
        std::string open, close, kv = ":", sep = ",";
        std::vector<std::string> order;
        if (tpl >= 0 && !J(tpl).keys.empty()) {
            const JNode &o = J(tpl);
            // The blanks just inside the braces, so an object spread over lines in the file gets
            // lines of its own here as well.
            open = Text(o.b + 1, o.kb[0]);
            close = Text(J(o.kids.back()).e, o.e - 1);
            kv = KvSep(o);
            sep = MemberSep(o);
            order = o.keys;
        }
        // Remembers which members have been placed, so that those the template lacks can follow
        // without any being written twice.
        std::vector<bool> used(members.size(), false);
        std::vector<size_t> sequence;
        for (const std::string &k : order)
            for (size_t i = 0; i < members.size(); ++i)
                if (!used[i] && members[i].first == k) {
                    used[i] = true;
                    sequence.push_back(i);
                }
        for (size_t i = 0; i < members.size(); ++i)
            if (!used[i])
                sequence.push_back(i);
        // A file that writes keys in alphabetical order (as Tiled does) gets
        // the new ones in their places.
        if (tpl >= 0 && SortedKeys(J(tpl)))
            std::stable_sort(sequence.begin(), sequence.end(),
                             [&](size_t a, size_t b) { return members[a].first < members[b].first; });
        for (size_t n = 0; n < sequence.size(); ++n)
            inner += (n ? sep : std::string()) + JsonString(members[sequence[n]].first) + kv +
                     members[sequence[n]].second;
        return "{" + open + inner + close + "}";
    }

    // A properties list's entry template: the first entry of any list of
    // properties in the map, preferring the objects' own.
    int PropertyEntryTemplate() const
    {
        // What is returned is the list's node, not the entry's: PropertyEntry copies the layout of
        // its first entry, PropertyList the blanks around the entries. Objects are searched first,
        // then any node, so a layer's or the map's list can serve; -1 means there is none.
        int found = -1;
        for (const MapSpans::Obj &o : s.objects) {
            const int list = JKid(s.j, o.node, "properties");
            if (list >= 0 && J(list).kind == '[' && !J(list).kids.empty() && J(J(list).kids[0]).kind == '{')
                return list;
        }
        for (size_t i = 0; i < s.j.size() && found < 0; ++i) {
            const JNode &n = s.j[i];
            const int m = JMember(s.j, (int)i, "properties");
            if (n.kind == '{' && m >= 0) {
                const int list = n.kids[(size_t)m];
                if (J(list).kind == '[' && !J(list).kids.empty() && J(J(list).kids[0]).kind == '{')
                    found = list;
            }
        }
        return found;
    }

    // Takes layout and key order from the template entry, while the three members and their values
    // are fixed here.
    std::string PropertyEntry(long long value) const
    {
        const int list = PropertyEntryTemplate();
        return ObjectLike(list >= 0 ? J(list).kids[0] : -1,
                          {{"name", "\"property\""}, {"type", "\"int\""}, {"value", std::to_string(value)}});
    }

    std::string PropertyList(long long value, int obj) const
    {
        const int list = PropertyEntryTemplate();
        if (list < 0) {
            // No list to follow: one line, spaced like the object.
            const std::string kv = obj >= 0 ? KvSep(J(obj)) : ":";
            // A separator longer than the colon means the file puts blanks after it, so commas get
            // a space too.
            const std::string sep = kv.size() > 1 ? ", " : ",";
            return "[{\"name\"" + kv + "\"property\"" + sep + "\"type\"" + kv + "\"int\"" + sep + "\"value\"" + kv +
                   std::to_string(value) + "}]";
        }
        const JNode &l = J(list);
        // Wraps one entry in the blanks the template list has after its opening and before its
        // closing bracket.
        return "[" + Text(l.b + 1, J(l.kids[0]).b) + PropertyEntry(value) + Text(J(l.kids.back()).e, l.e - 1) + "]";
    }

    // Removals and additions in one list.
    void ListEdits(int list, const std::vector<bool> &removed, const std::vector<std::string> &added)
    {
        // The removed flags must be one per entry of the list. Each cut takes one separator along
        // with the entry, so the commas stay right: from [A,B,C,D] without A and C, the cuts
        // A.b..B.b and B.e..C.e leave [B,D].
        const JNode &l = J(list);
        const size_t n = l.kids.size();
        size_t firstKept = n;
        for (size_t i = 0; i < n; ++i)
            if (!removed[i]) {
                firstKept = i;
                break;
            }
        // Entries ahead of the first kept one have no kept neighbour before them, so they go
        // together with the separator behind them. When nothing is kept, the cut ends at the last
        // entry and the blanks before the closing bracket stay.
        if (firstKept > 0 && n > 0) {
            if (firstKept < n)
                edits.push_back({J(l.kids[0]).b, J(l.kids[firstKept]).b, ""});
            else
                edits.push_back({l.b + 1, J(l.kids[n - 1]).e, ""});
        }
        // From here on a removed entry takes the separator in front of it, so neighbouring
        // removals produce adjoining cuts and not overlapping ones.
        for (size_t i = firstKept + 1; i < n; ++i)
            if (removed[i])
                edits.push_back({J(l.kids[i - 1]).e, J(l.kids[i]).e, ""});
        if (added.empty())
            return;
        const std::string lead = n ? Text(l.b + 1, J(l.kids[0]).b) : std::string();
        const std::string sep = n >= 2 ? Text(J(l.kids[n - 2]).e, J(l.kids[n - 1]).b) : "," + lead;
        // The end of the last entry, even if that entry is removed: its cut ends exactly here, so
        // the insertion follows it without overlap.
        const size_t at = n ? J(l.kids[n - 1]).e : l.b + 1;
        std::string text;
        // With no entry kept, the first added one must start with the list's leading blanks and
        // not with a comma.
        bool before = firstKept < n;
        for (const std::string &a : added) {
            text += (before ? sep : lead) + a;
            before = true;
        }
        edits.push_back({at, at, text});
    }

    // Builds a new point object that has the usual members of its neighbours. Only the template's
    // key names are used, with neutral values: other keys, a polygon for instance, are not carried
    // over.
    std::string NewJsonObject(const MapObject &o, int tpl) const
    {
        std::string typeKey = "type";
        // Writes "class" only where the template has that key and no "type", to match the spelling
        // the file already uses.
        if (tpl >= 0 && JMember(s.j, tpl, "type") < 0 && JMember(s.j, tpl, "class") >= 0)
            typeKey = "class";
        // The order here does not matter when there is a template, as ObjectLike rearranges the
        // members after it.
        std::vector<std::pair<std::string, std::string>> members = {{"id", std::to_string(o.id)}};
        std::vector<std::string> keys = {"name", "width", "height", "rotation", "visible", "point"};
        if (tpl >= 0) {
            keys.clear();
            for (const std::string &k : J(tpl).keys) keys.push_back(k);
        }
        for (const std::string &k : keys) {
            if (k == "name")
                members.push_back({k, "\"\""});
            else if (k == "width" || k == "height" || k == "rotation")
                members.push_back({k, "0"});
            else if (k == "visible" || k == "point")
                members.push_back({k, "true"});
        }
        members.push_back({typeKey, JsonString(o.type)});
        members.push_back({"x", Number(o.x)});
        members.push_back({"y", Number(o.y)});
        // Zero is left out, since Objects() treats a missing property and 0 as equal.
        if (o.hasProperty && o.property != 0)
            members.push_back({"properties", PropertyList(o.property, tpl)});
        return ObjectLike(tpl, members);
    }

    // Covers three states: no list yet, a list with the entry, and a list without it. Only the
    // smallest piece of text is changed in each, so other properties of the object keep their
    // text.
    void SetJsonProperty(int obj, long long value)
    {
        const int list = JKid(s.j, obj, "properties");
        if (list < 0) {
            SetMember(obj, "properties", PropertyList(value, obj));
            return;
        }
        for (int entry : J(list).kids) {
            // Compared as raw text, so the quotes are part of what is matched.
            const int name = JKid(s.j, entry, "name");
            if (name < 0 || Text(J(name).b, J(name).e) != "\"property\"")
                continue;
            SetMember(entry, "value", std::to_string(value));
            const int type = JKid(s.j, entry, "type");
            if (type >= 0 && Text(J(type).b, J(type).e) != "\"int\"")
                SetMember(entry, "type", "\"int\"");
            return;
        }
        // No entry is removed: the flags are all false, and the new entry is appended behind the
        // last one.
        ListEdits(list, std::vector<bool>(J(list).kids.size(), false), {PropertyEntry(value)});
    }

    // ---- XML ----

    const XNode &X(int n) const { return s.x[(size_t)n]; }

    void SetAttr(int node, const char *name, const std::string &value, const std::vector<std::string> &order)
    {
        const XNode &n = X(node);
        if (const XAttr *a = XFind(n, name)) {
            // The quotes of the file stay as they are. Callers pass numbers or the word int, which
            // fit between either kind.
            edits.push_back({a->vb, a->ve, XmlEscape(value)});
            return;
        }
        // After the last attribute that Tiled writes before this one.
        size_t at = n.nameEnd;
        // A name not in the order gets the rank order.size(). For x after id and type, the ranks 0
        // and 3 lie below 5, so x goes behind type; a width at rank 8 does not move the place.
        size_t rank = std::find(order.begin(), order.end(), name) - order.begin();
        for (const XAttr &a : n.attrs) {
            const size_t r = std::find(order.begin(), order.end(), a.name) - order.begin();
            if (r < rank)
                at = a.ve + 1;
        }
        edits.push_back({at, at, " " + std::string(name) + "=\"" + XmlEscape(value) + "\""});
    }

    // The indentation one level adds: from an element and its first child.
    std::string Unit(int node) const
    {
        // With "\n  " before the element and "\n   " before its first child the unit is one space.
        // If the child's blanks do not extend the parent's, as when both share a line, one space
        // is assumed.
        const XNode &n = X(node);
        if (!n.kids.empty()) {
            const std::string outer = WsBefore(n.b), inner = WsBefore(X(n.kids[0]).b);
            if (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0)
                return inner.substr(outer.size());
        }
        return " ";
    }

    // Text that puts child elements into node after its last child (or
    // into an element that has none yet).
    void AppendChildren(int node, const std::vector<std::string> &children, const std::string &unit)
    {
        const XNode &n = X(node);
        const std::string outer = WsBefore(n.b);
        std::string text;
        if (!n.kids.empty()) {
            // The blanks before the last child are repeated before each new one, so that they line
            // up with it, and the blanks before the closing tag remain untouched.
            const std::string ws = WsBefore(X(n.kids.back()).b);
            for (const std::string &c : children) text += ws + c;
            edits.push_back({X(n.kids.back()).e, X(n.kids.back()).e, text});
            return;
        }
        const std::string inner = outer + unit;
        for (const std::string &c : children) text += inner + c;
        if (n.slash != npos) {
            // Opens up an empty element: the "/>" gives way to a closing bracket, the children and
            // a closing tag indented like the element itself.
            edits.push_back({n.slash, n.e, ">" + text + outer + "</" + n.name + ">"});
        } else {
            // No child elements, but separate tags: whatever stands between them is replaced, so
            // the old blanks do not pile up with the new ones.
            edits.push_back({n.tagEnd, n.closeB, text + outer});
        }
    }

    std::string XmlProperty(long long value) const
    {
        return "<property name=\"property\" type=\"int\" value=\"" + std::to_string(value) + "\"/>";
    }

    // ws is the blank text, line break included, that precedes the properties element; the
    // property inside goes one unit deeper and the closing tag returns to ws.
    std::string XmlProperties(long long value, const std::string &ws, const std::string &unit) const
    {
        return "<properties>" + ws + unit + XmlProperty(value) + ws + "</properties>";
    }

    // Changes the existing property, appends one to an existing properties element, or creates
    // that element, in this order of preference. A new element goes ahead of the first child or,
    // without children, opens the object up.
    void SetXmlProperty(int obj, long long value)
    {
        const XNode &o = X(obj);
        const std::string unit = Unit(obj);
        const int props = XChild(s.x, obj, "properties");
        if (props >= 0) {
            for (int p : X(props).kids) {
                const XAttr *name = XFind(X(p), "name");
                if (!name || Text(name->vb, name->ve) != "property")
                    continue;
                // The second list gives the place for an attribute that is missing; one that is
                // there is changed where it stands.
                SetAttr(p, "value", std::to_string(value), {"name", "type", "propertytype", "value"});
                const XAttr *type = XFind(X(p), "type");
                if (!type || Text(type->vb, type->ve) != "int")
                    SetAttr(p, "type", "int", {"name", "type", "propertytype", "value"});
                return;
            }
            AppendChildren(props, {XmlProperty(value)}, unit);
            return;
        }
        if (!o.kids.empty()) {
            // Tiled writes an object's properties before its shape.
            const std::string ws = WsBefore(X(o.kids[0]).b);
            edits.push_back({X(o.kids[0]).b, X(o.kids[0]).b, XmlProperties(value, ws, unit) + ws});
            return;
        }
        // The blanks handed to XmlProperties must equal the ones AppendChildren puts in front, the
        // object's own plus one unit, or the closing tag would not line up with the opening one.
        AppendChildren(obj, {XmlProperties(value, WsBefore(o.b) + unit, unit)}, unit);
    }

    // Returns the element without its leading blanks, which AppendChildren adds; ws is needed for
    // the closing tag and the depth of the children.
    std::string NewXmlObject(const MapObject &o, int tpl, const std::string &ws, const std::string &unit) const
    {
        const bool useClass = tpl >= 0 && !XFind(X(tpl), "type") && XFind(X(tpl), "class");
        std::string text = "<object id=\"" + std::to_string(o.id) + "\" " + (useClass ? "class" : "type") + "=\"" +
                           XmlEscape(o.type) + "\" x=\"" + Number(o.x) + "\" y=\"" + Number(o.y) + "\"";
        std::vector<std::string> children;
        const std::string inner = ws + unit;
        if (o.hasProperty && o.property != 0)
            children.push_back(XmlProperties(o.property, inner, unit));
        // The new object is marked as a point when there is no template or when the template is a
        // point itself. Otherwise it is written without a shape child, and with no property either
        // it closes with "/>".
        if (tpl < 0 || XChild(s.x, tpl, "point") >= 0)
            children.push_back("<point/>");
        if (children.empty())
            return text + "/>";
        text += ">";
        for (const std::string &c : children) text += inner + c;
        return text + ws + "</object>";
    }

    // ---- both ----

    void TileLayers()
    {
        for (size_t i = 0; i < s.layers.size() && i < doc.layers.size(); ++i) {
            const MapSpans::Layer &l = s.layers[i];
            const std::vector<uint32_t> &ids = doc.layers[i].ids;
            // An unchanged layer gets no edit, so its text stays the same byte for byte;
            // compressing the same ids again might not give that.
            if (ids == l.original)
                continue;
            if (l.base64) {
                // One changed tile alters the encoded text around it, so base64 data is always
                // encoded again as a whole.
                edits.push_back({l.coreB, l.coreE, EncodeTileData(ids, l.compression, s.compressionLevel)});
            } else if (!l.cells.empty()) {
                // Each changed number is replaced in its own span, leaving the commas and line
                // breaks of the file alone.
                for (size_t c = 0; c < ids.size() && c < l.cells.size(); ++c)
                    if (ids[c] != l.original[c])
                        edits.push_back({l.cells[c].first, l.cells[c].second, std::to_string(ids[c])});
            } else {
                // CSV as Tiled writes it: a row a line.
                std::string csv = "\n";
                // Six ids at width 3 give a line break, then 1,2,3, and 4,5,6 on lines of their
                // own: the comma ends the first row, and the last id has none.
                for (size_t c = 0; c < ids.size(); ++c) {
                    csv += std::to_string(ids[c]);
                    if (c + 1 < ids.size())
                        csv += ',';
                    if ((c + 1) % (size_t)l.width == 0)
                        csv += '\n';
                }
                // Keeps the indentation of the closing tag, which is what follows the last line
                // break inside the data. A line break before coreB belongs to other text and is
                // ignored.
                const size_t lastLine = t.rfind('\n', l.coreE ? l.coreE - 1 : 0);
                if (lastLine != npos && lastLine >= l.coreB)
                    csv += Text(lastLine + 1, l.coreE);
                edits.push_back({l.coreB, l.coreE, csv});
            }
        }
    }

    // Handles loaded objects first, by comparing index by index with the baseline, then the new
    // ones behind them. JSON removals and additions are gathered per group and written in one go,
    // because they share the list's commas; XML needs no separators, so a removal is queued at
    // once.
    void Objects()
    {
        const size_t loaded = s.objects.size();
        std::vector<std::vector<bool>> removed(s.groups.size());
        std::vector<std::vector<std::string>> added(s.groups.size());
        std::vector<int> template_(s.groups.size(), -1);
        int anyTemplate = -1;
        for (size_t i = 0; i < loaded; ++i) {
            // The last loaded object of each group ends up as its template. A group that has none
            // borrows the last object of the map.
            template_[(size_t)s.objects[i].loaded.group] = s.objects[i].node;
            anyTemplate = s.objects[i].node;
        }
        for (size_t g = 0; g < s.groups.size(); ++g) {
            if (template_[g] < 0)
                template_[g] = anyTemplate;
            size_t count = 0;
            for (size_t i = 0; i < loaded; ++i) count += s.objects[i].loaded.group == (int)g;
            // One flag for each loaded object of the group. ObjectGroup loads the list's entries
            // in order and without gaps, so these flags match the list's entries.
            removed[g].assign(count, false);
        }
        std::vector<size_t> position(s.groups.size(), 0);
        for (size_t i = 0; i < loaded && i < doc.objects.size(); ++i) {
            const MapObject &now = doc.objects[i], &was = s.objects[i].loaded;
            const int node = s.objects[i].node;
            // Must advance for deleted and unchanged objects alike, since it counts places in the
            // file's list. The group as loaded is used, because that is the list in which the text
            // lies.
            const size_t at = position[(size_t)was.group]++;
            if (now.deleted) {
                if (s.format == Format::Json)
                    removed[(size_t)was.group][at] = true;
                else
                    edits.push_back({WsStart(X(node).b), X(node).e, ""});
                continue;
            }
            const std::vector<std::string> order = {"id", "template", "name", "type", "class", "x", "y",
                                                    "width", "height", "rotation", "gid", "visible"};
            for (int axis = 0; axis < 2; ++axis) {
                const double v = axis ? now.y : now.x, w = axis ? was.y : was.x;
                if (v == w)
                    continue;
                if (s.format == Format::Json)
                    SetMember(node, axis ? "y" : "x", Number(v));
                else
                    SetAttr(node, axis ? "y" : "x", Number(v), order);
            }
            // A missing property counts as 0. Removing one with a value therefore writes 0 into
            // the existing entry, and setting 0 where there was none changes nothing.
            const long long p = now.hasProperty ? now.property : 0, q = was.hasProperty ? was.property : 0;
            if (p != q) {
                if (s.format == Format::Json)
                    SetJsonProperty(node, p);
                else
                    SetXmlProperty(node, p);
            }
        }
        for (size_t i = loaded; i < doc.objects.size(); ++i) {
            const MapObject &o = doc.objects[i];
            // An object added and deleted again before saving leaves no trace in the text.
            if (o.deleted || o.group < 0 || o.group >= (int)s.groups.size())
                continue;
            const size_t g = (size_t)o.group;
            if (s.format == Format::Json) {
                added[g].push_back(NewJsonObject(o, template_[g]));
            } else {
                const int tpl = template_[g];
                const XNode &group = X(s.groups[g].node);
                int last = -1;
                for (int k : group.kids) last = k;
                // Follows the same rule as AppendChildren, which puts these blanks before the
                // object, so that its closing tag lines up with its opening one.
                const std::string ws = last >= 0 ? WsBefore(X(last).b) : WsBefore(group.b) + Unit(s.groups[g].node);
                const std::string unit = tpl >= 0 ? Unit(tpl) : std::string(" ");
                added[g].push_back(NewXmlObject(o, tpl, ws, unit));
            }
        }
        for (size_t g = 0; g < s.groups.size(); ++g) {
            if (s.format == Format::Json) {
                // A list without removals or additions gets no edit at all.
                bool any = !added[g].empty();
                for (bool r : removed[g]) any = any || r;
                if (!any)
                    continue;
                if (s.groups[g].objects >= 0)
                    ListEdits(s.groups[g].objects, removed[g], added[g]);
                else {
                    // The group had no usable list, so nothing in it can have been removed; a new
                    // list is written from the additions alone.
                    std::string list = "[";
                    for (size_t i = 0; i < added[g].size(); ++i) list += (i ? "," : "") + added[g][i];
                    SetMember(s.groups[g].node, "objects", list + "]");
                }
            } else if (!added[g].empty()) {
                AppendChildren(s.groups[g].node, added[g], Unit(s.groups[g].node));
            }
        }
    }

    // Raises the file's counter past the ids of the added objects: with 12 in the file and a new
    // object of id 12 it becomes 13. Without additions the counter stays as it is, even if it lags
    // behind the loaded ids.
    void NextObjectId()
    {
        long long next = s.nextObjectId;
        for (size_t i = s.objects.size(); i < doc.objects.size(); ++i)
            if (!doc.objects[i].deleted)
                next = std::max(next, doc.objects[i].id + 1);
        if (next == s.nextObjectId || !s.haveNextObjectId)
            return;
        if (s.format == Format::Json)
            SetMember(s.root, "nextobjectid", std::to_string(next));
        else
            SetAttr(s.root, "nextobjectid", std::to_string(next), {});
    }
};

} // namespace

// Reads the text twice: ParseTiled gives the values, a scanner gives the offsets, and Loader ties
// them together. Maps that could not be written back in place are refused here, so that a later
// save need not fail. On false *error holds the reason, and *doc may be partly filled and is not
// to be used.
bool LoadMapDocument(const std::string &text, Format format, MapDocument *doc, std::string *error)
{
    *doc = MapDocument();
    doc->format = format;
    doc->text = text;
    Json m;
    if (!ParseTiled(text, format, &m, error))
        return false;
    // A JSON map may do without a type, but an XML file whose root is not a map, or a JSON
    // tileset, is refused.
    if (!m.contains("type") || m["type"] != "map") {
        if (format == Format::Xml || (m.contains("type") && m["type"] == "tileset")) {
            *error = "holds no Tiled map";
            return false;
        }
    }
    if (m.contains("infinite") && m["infinite"] == true) {
        *error = "is an infinite map; give it a fixed size";
        return false;
    }
    for (const char *k : {"tilewidth", "tileheight"})
        if (!m.contains(k) || m[k] != 16) {
            *error = std::string("its '") + k + "' must be 16";
            return false;
        }
    // The upper limit also bounds the tile count: 4096 times 4096 is 16777216, which fits an int.
    for (const char *k : {"width", "height"})
        if (!m.contains(k) || !m[k].is_number_unsigned() || m[k].get<uint64_t>() < 1 || m[k].get<uint64_t>() > 4096) {
            *error = std::string("its '") + k + "' must be a whole number of tiles (1..4096)";
            return false;
        }
    doc->width = (int)m["width"].get<uint64_t>();
    doc->height = (int)m["height"].get<uint64_t>();
    if (m.contains("tilesets") && m["tilesets"].is_array())
        for (const Json &t : m["tilesets"])
            if (t.is_object() && t.contains("firstgid") && t["firstgid"].is_number_unsigned())
                doc->tilesets.push_back(
                    {(long long)t["firstgid"].get<uint64_t>(),
                     t.contains("source") && t["source"].is_string() ? t["source"].get<std::string>() : std::string()});
    auto spans = std::make_shared<MapSpans>();
    spans->format = format;
    if (format == Format::Json) {
        JScan scan(text);
        spans->root = scan.Value(0);
        spans->j = std::move(scan.nodes);
        if (spans->root < 0 || spans->j[(size_t)spans->root].kind != '{') {
            *error = "cannot be edited in place";
            return false;
        }
        // Two members of one name would leave which one counts to the reader.
        for (const JNode &n : spans->j) {
            // Sorted in a copy, because the node's own keys must stay in text order, parallel to
            // kids.
            std::vector<std::string> keys = n.keys;
            std::sort(keys.begin(), keys.end());
            if (std::adjacent_find(keys.begin(), keys.end()) != keys.end()) {
                *error = "line " + std::to_string(1 + std::count(text.begin(), text.begin() + (long)n.b, '\n')) +
                         ": an object names " + QuotedName(*std::adjacent_find(keys.begin(), keys.end())) + " twice";
                return false;
            }
        }
    } else {
        XScan scan(text);
        spans->root = scan.Document();
        spans->x = std::move(scan.nodes);
        if (spans->root < 0) {
            *error = "cannot be edited in place";
            return false;
        }
    }
    if (m.contains("compressionlevel") && m["compressionlevel"].is_number_integer())
        spans->compressionLevel =
            (int)std::max<long long>(-1, std::min<long long>(22, m["compressionlevel"].get<long long>()));
    if (m.contains("nextobjectid") && m["nextobjectid"].is_number_integer()) {
        spans->nextObjectId = m["nextobjectid"].get<long long>();
        spans->haveNextObjectId = true;
    }
    Loader loader{text, doc, spans.get(), error};
    const Json empty = Json::array();
    // In XML the layers are children of the map element itself. In JSON a missing list gives -1,
    // which matches the empty list passed as its values.
    const int layersNode = format == Format::Json ? JKid(spans->j, spans->root, "layers") : spans->root;
    if (!loader.Layers(m.contains("layers") ? m["layers"] : empty, layersNode, 0))
        return false;
    // The document's counter must lie above each id in use: with 5 in the file and an object of id
    // 9 it is 10. The spans keep the file's 5, which is what NextObjectId compares with.
    long long next = spans->nextObjectId;
    for (const MapObject &o : doc->objects) next = std::max(next, o.id + 1);
    doc->nextObjectId = next;
    // Set last, once everything has been matched; while it is unset, MapDocumentText returns the
    // text as it was loaded.
    doc->spans = spans;
    return true;
}

// Derives the edits from the differences between document and baseline and applies them to
// doc.text, which must therefore still be the text the spans were taken from. A document without
// changes gives that text back exactly. Nothing in doc is altered, so it can be called repeatedly.
std::string MapDocumentText(const MapDocument &doc)
{
    if (!doc.spans)
        return doc.text;
    Writer w{doc, *doc.spans, doc.text, {}};
    w.TileLayers();
    w.Objects();
    w.NextObjectId();
    // At the same start an insertion must come before a replacement: for <object id="5"/> given
    // both an x and a property, the attribute goes in where the "/>" begins, and the replacement
    // of "/>" follows. Insertions at one place keep the order in which they were queued, which a
    // plain sort would not promise.
    std::stable_sort(w.edits.begin(), w.edits.end(), [](const Edit &a, const Edit &b) {
        return a.b != b.b ? a.b < b.b : a.e < b.e;
    });
    std::string out;
    // The end of the loaded text handled so far. Each step copies the untouched stretch up to the
    // edit, writes the new text and continues behind the replaced span.
    size_t at = 0;
    for (const Edit &e : w.edits) {
        if (e.b < at || e.e > doc.text.size())
            continue; // overlapping edits cannot happen; a bug must not write garbage
        out.append(doc.text, at, e.b - at);
        out += e.text;
        at = e.e;
    }
    out.append(doc.text, at, npos);
    return out;
}

} // namespace tiled
