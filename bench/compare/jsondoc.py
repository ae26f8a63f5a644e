import json


def main():
    parts = []
    for i in range(40000):
        parts.append('{"id": ' + str(i) + ', "name": "item ' + str(i % 977) + '", "price": ' + str(i % 101) + ', "tags": ["a", "b"]}')
    text = '{"items": [' + ", ".join(parts) + "]}"
    doc = json.loads(text)
    items = doc["items"]
    total = 0
    for item in items:
        doubled = item["price"] * 2
        item["price"] = doubled
        item["total"] = item["id"] + doubled
        total += doubled + len(item["name"]) + len(item["tags"])
    out = json.dumps(doc, separators=(",", ":"))
    print(len(items), total, len(out), out[len(out) - 60:])

main()
