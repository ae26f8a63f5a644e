import xml.etree.ElementTree as ET


def main():
    parts = ["<catalog>"]
    for i in range(40000):
        parts.append('<item id="' + str(i) + '" price="' + str(i % 101) + '"><name>item ' + str(i % 977) + "</name><note>a &amp; b</note></item>")
    parts.append("</catalog>")
    doc = ET.fromstring("".join(parts))
    total = 0
    n = len(doc)
    for item in doc:
        doubled = int(item.get("price")) * 2
        item.set("price", str(doubled))
        item.set("total", str(int(item.get("id")) + doubled))
        name = item.find("name")
        name.text = name.text + "!"
        total += doubled + len(name.text) + len(item.find("note").text)
    out = ET.tostring(doc, encoding="unicode")
    print(n, total, len(out), out[len(out) - 60:])

main()
