#!/usr/bin/env python3
"""Writes the flex layout reference table that ui's layout tests compare against.

Each case below is a tree of boxes with CSS styles. The script writes all of them into one HTML
page (box-sizing border-box, no text), renders it with headless Chromium (Debian's `chromium`
package; `--no-sandbox` when run as root), reads every box's getBoundingClientRect relative to its
case's root and writes flex_reference.hpp: the cases and the boxes Chromium computed, as JSON in a
raw string. CI compares against the committed file and never needs Chromium, so scripts/setup-host
leaves it out: `apt-get install chromium` before running this.

    ui/layout/tests/make_flex_reference.py            # rewrite flex_reference.hpp
"""

import json
import os
import subprocess
import sys
import tempfile


def box(style="", *children):
    return {"style": style, "children": list(children)}


def case(name, root):
    return {"name": name, "root": root}


# Every box of the framework is a flex container and the containing block of its absolutely
# positioned children; say so for Chromium (an "absolute" later in a style wins).
F = "display:flex;position:relative;"
W = "width:40px;height:20px;"

CASES = [
    case("row-fixed-boxes", box(F + "width:300px;height:100px", box(F + W), box(F + "width:60px;height:30px"), box(F + W))),
    case("row-grow-equal", box(F + "width:300px;height:50px", box(F + "flex-grow:1;height:10px"), box(F + "flex-grow:1;height:10px"))),
    case("row-grow-weighted-basis", box(F + "width:300px;height:50px",
                                        box(F + "flex:1 1 50px;height:10px"), box(F + "flex:3 1 10px;height:10px"))),
    case("row-shrink-default", box(F + "width:200px;height:50px",
                                   box(F + "width:150px;height:10px"), box(F + "width:150px;height:10px"))),
    case("row-shrink-weighted", box(F + "width:200px;height:50px",
                                    box(F + "width:150px;flex-shrink:1;height:10px"), box(F + "width:150px;flex-shrink:3;height:10px"))),
    case("row-shrink-min-clamp", box(F + "width:200px;height:50px",
                                     box(F + "width:150px;min-width:140px;height:10px"), box(F + "width:150px;height:10px"),
                                     box(F + "width:100px;height:10px"))),
    case("row-grow-max-clamp", box(F + "width:400px;height:50px",
                                   box(F + "flex-grow:1;max-width:50px;height:10px"), box(F + "flex-grow:1;height:10px"),
                                   box(F + "flex-grow:2;height:10px"))),
    case("row-basis-percent", box(F + "width:400px;height:50px",
                                  box(F + "flex-basis:25%;height:10px"), box(F + "flex-basis:50%;height:10px"))),
    case("row-basis-beats-width", box(F + "width:400px;height:50px",
                                      box(F + "flex-basis:100px;width:300px;height:10px"), box(F + "width:50px;height:10px"))),
    case("row-grow-with-padding-border", box(F + "width:300px;height:50px",
                                             box(F + "flex-grow:1;padding:0 20px;border-left:10px solid;height:10px"),
                                             box(F + "flex-grow:1;height:10px"))),
    case("column-grow", box(F + "flex-direction:column;width:100px;height:300px",
                            box(F + "flex-grow:1"), box(F + "flex-grow:2"), box(F + "height:30px"))),
    case("column-shrink-min-height", box(F + "flex-direction:column;width:100px;height:100px",
                                         box(F + "height:80px;min-height:70px"), box(F + "height:80px"))),
    case("column-max-height-grow", box(F + "flex-direction:column;width:100px;height:300px",
                                       box(F + "flex-grow:1;max-height:40px"), box(F + "flex-grow:1"))),
    case("wrap-basic", box(F + "flex-wrap:wrap;width:200px;height:200px;align-content:flex-start",
                           box(F + "width:80px;height:30px"), box(F + "width:80px;height:40px"), box(F + "width:80px;height:20px"),
                           box(F + "width:150px;height:10px"))),
    case("wrap-gaps", box(F + "flex-wrap:wrap;width:200px;height:200px;gap:10px 20px;align-content:flex-start",
                          box(F + "width:80px;height:30px"), box(F + "width:80px;height:30px"), box(F + "width:80px;height:30px"),
                          box(F + "width:80px;height:30px"))),
    case("wrap-reverse", box(F + "flex-wrap:wrap-reverse;width:200px;height:120px;align-content:flex-start",
                             box(F + "width:120px;height:30px"), box(F + "width:120px;height:20px"))),
    case("wrap-grow-per-line", box(F + "flex-wrap:wrap;width:200px;height:100px",
                                   box(F + "width:120px;flex-grow:1"), box(F + "width:50px;flex-grow:1"), box(F + "width:90px;flex-grow:1"))),
    case("row-reverse", box(F + "flex-direction:row-reverse;width:300px;height:50px",
                            box(F + "width:50px;height:10px;margin-right:5px"), box(F + "width:60px;height:20px"))),
    case("column-reverse", box(F + "flex-direction:column-reverse;width:100px;height:200px;justify-content:center",
                               box(F + "height:50px"), box(F + "height:30px"))),
    case("justify-center", box(F + "width:300px;height:50px;justify-content:center", box(F + W), box(F + W))),
    case("justify-end", box(F + "width:300px;height:50px;justify-content:flex-end", box(F + W), box(F + W))),
    case("justify-space-between", box(F + "width:300px;height:50px;justify-content:space-between", box(F + W), box(F + W), box(F + W))),
    case("justify-space-around", box(F + "width:300px;height:50px;justify-content:space-around", box(F + W), box(F + W), box(F + W))),
    case("justify-space-evenly", box(F + "width:300px;height:50px;justify-content:space-evenly", box(F + W), box(F + W), box(F + W))),
    case("justify-center-overflow", box(F + "width:100px;height:50px;justify-content:center",
                                        box(F + "width:80px;flex-shrink:0;height:10px"), box(F + "width:80px;flex-shrink:0;height:10px"))),
    case("align-items-center", box(F + "width:300px;height:100px;align-items:center", box(F + W), box(F + "width:40px;height:60px"))),
    case("align-items-end", box(F + "width:300px;height:100px;align-items:flex-end", box(F + W), box(F + "width:40px;height:60px"))),
    case("align-stretch-margins", box(F + "width:300px;height:100px",
                                      box(F + "width:40px;margin:10px 0 5px 0"), box(F + "width:40px;max-height:50px"),
                                      box(F + "width:40px;min-height:120px"))),
    case("align-self-overrides", box(F + "width:300px;height:100px;align-items:flex-start",
                                     box(F + "width:40px;align-self:flex-end;height:20px"),
                                     box(F + "width:40px;align-self:center;height:20px"),
                                     box(F + "width:40px;align-self:stretch"))),
    case("baseline-synthesized", box(F + "width:300px;height:100px;align-items:baseline",
                                     box(F + "width:40px;height:20px"), box(F + "width:40px;height:50px"),
                                     box(F + "width:40px;height:30px;margin-bottom:10px"))),
    case("baseline-nested-first-item", box(F + "width:300px;height:150px;align-items:baseline",
                                           box(F + "width:60px;height:40px"),
                                           box(F + "flex-direction:column;width:60px",
                                               box(F + "height:20px"), box(F + "height:50px")),
                                           box(F + "width:60px;padding-top:10px", box(F + "width:20px;height:15px")))),
    case("baseline-mixed-with-stretch", box(F + "width:300px;height:100px;align-items:baseline",
                                            box(F + "width:40px;height:30px;margin-top:10px"),
                                            box(F + "width:40px;align-self:stretch"),
                                            box(F + "width:40px;height:50px"))),
    case("align-content-center", box(F + "flex-wrap:wrap;width:100px;height:200px;align-content:center",
                                     box(F + "width:60px;height:30px"), box(F + "width:60px;height:40px"))),
    case("align-content-space-between", box(F + "flex-wrap:wrap;width:100px;height:200px;align-content:space-between",
                                            box(F + "width:60px;height:30px"), box(F + "width:60px;height:40px"),
                                            box(F + "width:60px;height:20px"))),
    case("align-content-space-around", box(F + "flex-wrap:wrap;width:100px;height:200px;align-content:space-around",
                                           box(F + "width:60px;height:30px"), box(F + "width:60px;height:40px"))),
    case("align-content-stretch", box(F + "flex-wrap:wrap;width:100px;height:200px",
                                      box(F + "width:60px"), box(F + "width:60px;height:40px"), box(F + "width:60px;height:20px"))),
    case("align-content-end-gaps", box(F + "flex-wrap:wrap;width:100px;height:200px;align-content:flex-end;row-gap:15px",
                                       box(F + "width:60px;height:30px"), box(F + "width:60px;height:40px"))),
    case("container-padding-border", box(F + "width:300px;height:100px;padding:10px 20px 30px 40px;border:5px solid",
                                         box(F + "flex-grow:1"), box(F + "width:50px;height:20px"))),
    case("percent-sizes", box(F + "width:400px;height:200px;padding:20px",
                              box(F + "width:50%;height:25%"), box(F + "width:10%;height:100%"))),
    case("percent-padding-margin", box(F + "width:400px;height:200px",
                                       box(F + "width:100px;height:50px;padding:5%;margin:10% 0 0 5%"))),
    case("negative-margins", box(F + "width:300px;height:100px",
                                 box(F + "width:100px;height:40px"), box(F + "width:100px;height:40px;margin-left:-30px;margin-top:-10px"),
                                 box(F + "width:100px;height:40px;margin-right:-50px"))),
    case("negative-margin-grow", box(F + "width:300px;height:100px",
                                     box(F + "flex-grow:1;margin-left:-20px;margin-right:-20px;height:10px"), box(F + "width:100px;height:10px"))),
    case("nested-row-in-column", box(F + "flex-direction:column;width:300px;height:200px",
                                     box(F + "height:40px"),
                                     box(F + "flex-grow:1;padding:10px",
                                         box(F + "flex-grow:1"), box(F + "width:80px")))),
    case("nested-content-sized", box(F + "width:400px;height:200px;align-items:flex-start",
                                     box(F + "padding:5px;gap:5px",
                                         box(F + "width:30px;height:30px"), box(F + "width:50px;height:10px")),
                                     box(F + "flex-direction:column;padding:3px",
                                         box(F + "width:70px;height:20px"), box(F + "width:20px;height:20px")))),
    case("auto-min-size-blocks-shrink", box(F + "width:100px;height:50px",
                                            box(F + "flex:1 1 0px", box(F + "width:80px;height:10px;flex-shrink:0")),
                                            box(F + "flex:1 1 0px", box(F + "width:10px;height:10px")))),
    case("overflow-hidden-shrinks", box(F + "width:100px;height:50px",
                                        box(F + "flex:1 1 0px;overflow:hidden", box(F + "width:80px;height:10px;flex-shrink:0")),
                                        box(F + "flex:1 1 0px", box(F + "width:10px;height:10px")))),
    case("min-width-zero-shrinks", box(F + "width:100px;height:50px",
                                       box(F + "width:120px;min-width:0", box(F + "width:90px;height:10px;flex-shrink:0")),
                                       box(F + "width:60px", box(F + "width:50px;height:10px;flex-shrink:0")))),
    case("absolute-insets-px", box(F + "width:300px;height:200px;padding:10px;border:2px solid",
                                   box(F + "position:absolute;left:20px;top:30px;width:50px;height:40px"), box(F + W))),
    case("absolute-insets-percent", box(F + "width:300px;height:200px;border:4px solid",
                                        box(F + "position:absolute;left:10%;top:50%;width:20%;height:10%"))),
    case("absolute-left-right-width", box(F + "width:300px;height:200px",
                                          box(F + "position:absolute;left:30px;right:70px;top:0;bottom:100px"))),
    case("absolute-bottom-right", box(F + "width:300px;height:200px;padding:7px",
                                      box(F + "position:absolute;right:10px;bottom:20px;width:50px;height:40px;margin:3px"))),
    case("absolute-static-position", box(F + "width:300px;height:200px;justify-content:center;align-items:flex-end;padding:10px",
                                         box(F + "position:absolute;width:50px;height:40px"), box(F + W))),
    case("absolute-shrink-to-fit", box(F + "width:300px;height:200px",
                                       box(F + "position:absolute;left:10px;top:10px;padding:4px",
                                           box(F + "width:30px;height:20px"), box(F + "width:40px;height:10px")))),
    case("rtl-row", box(F + "direction:rtl;width:300px;height:50px;padding-left:10px;padding-right:20px",
                        box(F + W), box(F + "width:60px;height:30px;margin-left:7px"))),
    case("rtl-inline-margins", box(F + "direction:rtl;width:300px;height:50px",
                                   box(F + "width:40px;height:20px;margin-inline-start:15px;margin-inline-end:5px"),
                                   box(F + W))),
    case("ltr-inline-margins", box(F + "width:300px;height:50px",
                                   box(F + "width:40px;height:20px;margin-inline-start:15px;margin-inline-end:5px"),
                                   box(F + W))),
    case("rtl-justify-end-grow", box(F + "direction:rtl;width:300px;height:50px;justify-content:flex-end",
                                     box(F + W), box(F + "width:60px;height:30px"))),
    case("rtl-column-align", box(F + "direction:rtl;flex-direction:column;width:200px;height:100px;align-items:flex-start",
                                 box(F + W), box(F + "width:60px;height:30px;margin-inline-start:10px"))),
    case("rtl-absolute", box(F + "direction:rtl;width:300px;height:200px;border-left:5px solid",
                             box(F + "position:absolute;left:20px;top:10px;width:50px;height:40px"),
                             box(F + "position:absolute;right:20px;top:60px;width:50px;height:40px"))),
    case("display-none-child", box(F + "width:300px;height:50px;gap:10px",
                                   box(F + W), box(F + "display:none;width:100px;height:20px"), box(F + W))),
    case("container-max-width-auto", box(F + "width:400px;height:100px;align-items:flex-start",
                                         box(F + "max-width:100px;height:30px",
                                             box(F + "width:80px;height:10px"), box(F + "width:80px;height:10px")))),
    case("container-min-height-auto", box(F + "flex-direction:column;width:400px;height:300px;align-items:flex-start",
                                          box(F + "min-height:60px;width:100px", box(F + "height:10px;width:30px")))),
    case("stretched-item-percent-child", box(F + "width:300px;height:100px",
                                             box(F + "width:50px", box(F + "width:20px;height:50%")))),
    case("flexed-item-percent-child", box(F + "flex-direction:column;width:100px;height:200px",
                                          box(F + "flex-grow:1", box(F + "width:20px;height:50%")), box(F + "height:40px"))),
    case("wrap-grow-max-clamp", box(F + "flex-wrap:wrap;width:200px;height:100px;align-content:flex-start",
                                    box(F + "width:60px;height:20px;flex-grow:1;max-width:80px"),
                                    box(F + "width:60px;height:20px;flex-grow:1"),
                                    box(F + "width:120px;height:20px;flex-grow:1"),
                                    box(F + "width:50px;height:20px;flex-grow:1;max-width:60px"))),
    case("nested-shrink-chain", box(F + "width:200px;height:60px",
                                    box(F, box(F + "width:150px;height:20px"), box(F + "width:150px;height:30px")),
                                    box(F + "width:20px;flex-shrink:0"))),
    case("column-stretch-row-grow", box(F + "flex-direction:column;width:300px;height:100px;padding:0 10px",
                                        box(F + "height:30px", box(F + "flex-grow:1"), box(F + "flex-grow:2"), box(F + "width:30px")))),
    case("column-align-center-content", box(F + "flex-direction:column;width:300px;height:200px;align-items:center",
                                            box(F + "padding:5px", box(F + "width:60px;height:20px")),
                                            box(F + "width:50%;height:20px"))),
    case("shrink-below-content-with-basis", box(F + "width:150px;height:40px",
                                                box(F + "flex:0 1 200px;min-width:0", box(F + "width:180px;height:10px;flex-shrink:0")),
                                                box(F + "flex:0 1 100px"))),
    case("grow-and-shrink-mixed-min-max", box(F + "width:300px;height:40px",
                                              box(F + "flex:1 1 100px;min-width:120px"),
                                              box(F + "flex:2 1 100px;max-width:90px"),
                                              box(F + "flex:1 0 50px"))),
    case("root-auto-height", box(F + "flex-direction:column;width:200px;padding:5px",
                                 box(F + "height:30px"), box(F + "height:20px;margin-top:5px"))),
    # A flex base size measured from the content is not clamped by the item's own min and max; the
    # hypothetical main size is, and the flexing starts from the base size.
    case("content-basis-grows-from-below-min", box(F + "width:300px;height:40px",
                                                   box(F + "flex-grow:1;min-width:100px", box(F + "width:40px;height:10px")),
                                                   box(F + "flex-grow:1", box(F + "width:40px;height:10px")))),
    case("content-basis-shrinks-from-above-max", box(F + "width:150px;height:40px",
                                                     box(F + "max-width:100px;overflow:hidden",
                                                         box(F + "width:150px;height:10px;flex-shrink:0")),
                                                     box(F + "width:100px;height:10px"))),
    case("column-content-basis-below-min", box(F + "flex-direction:column;width:100px;height:300px",
                                               box(F + "flex-grow:1;min-height:100px", box(F + "width:10px;height:40px")),
                                               box(F + "flex-grow:1", box(F + "width:10px;height:40px")))),
    # Auto margins take the positive free space before justify-content and cross alignment.
    case("auto-margin-main-beats-justify", box(F + "width:300px;height:50px;justify-content:center",
                                               box(F + W + "margin-left:auto"), box(F + W))),
    case("auto-margins-centre-both-axes", box(F + "width:300px;height:100px",
                                              box(F + W + "margin:auto"), box(F + "width:40px"))),
    case("auto-margins-share-the-line", box(F + "width:300px;height:50px;gap:10px",
                                            box(F + W + "margin-right:auto"), box(F + W + "margin:0 auto"), box(F + W))),
    case("auto-margin-overrides-align-self", box(F + "width:300px;height:100px;align-items:flex-end",
                                                 box(F + W + "align-self:center;margin-bottom:auto"),
                                                 box(F + W + "align-self:flex-start;margin-top:auto"),
                                                 box(F + "width:40px;align-self:stretch;margin-top:auto"),
                                                 box(F + W))),
    case("auto-margin-leaves-baseline", box(F + "width:300px;height:100px;align-items:baseline",
                                            box(F + W), box(F + "width:40px;height:50px"),
                                            box(F + "width:40px;height:30px;margin-bottom:auto"))),
    case("auto-margins-overflowing-item", box(F + "width:100px;height:50px",
                                              box(F + "width:150px;height:80px;flex-shrink:0;margin:auto"))),
    case("auto-margins-column", box(F + "flex-direction:column;width:100px;height:200px;align-items:center",
                                    box(F + W + "margin-left:auto"), box(F + W + "margin-top:auto"), box(F + W))),
    case("auto-margins-wrap-lines", box(F + "flex-wrap:wrap;width:200px;height:200px;align-content:flex-start",
                                        box(F + "width:80px;height:30px"), box(F + "width:80px;height:40px;margin-left:auto"),
                                        box(F + "width:80px;height:20px;margin:auto 0 auto auto"),
                                        box(F + "width:80px;height:40px"))),
    case("rtl-auto-margin-inline-end", box(F + "direction:rtl;width:300px;height:50px",
                                           box(F + W + "margin-inline-end:auto"), box(F + W))),
    case("row-reverse-auto-margin", box(F + "flex-direction:row-reverse;width:300px;height:50px",
                                        box(F + W + "margin-left:auto"), box(F + W))),
    # Absolutely positioned children take auto margins as 0.
    case("absolute-auto-margins-zero", box(F + "width:300px;height:200px",
                                           box(F + "position:absolute;left:10px;top:20px;width:50px;height:40px;margin:auto"))),
]

PAGE = """<!doctype html><html><head><meta charset="utf-8"><style>
* { box-sizing: border-box; margin: 0; padding: 0; border: 0 solid black; font-size: 0; }
body { width: 1000px; }
.case { position: relative; width: 1000px; margin-bottom: 50px; }
</style></head><body>
%s
<script>
const results = {};
for (const wrapper of document.querySelectorAll('.case')) {
  const root = wrapper.firstElementChild;
  const origin = root.getBoundingClientRect();
  const boxes = [];
  const walk = (el) => {
    const r = el.getBoundingClientRect();
    const hidden = getComputedStyle(el).display === 'none';
    boxes.push(hidden ? null : [r.left - origin.left, r.top - origin.top, r.width, r.height]);
    for (const child of el.children) walk(child);
  };
  walk(root);
  results[wrapper.dataset.name] = boxes;
}
document.body.innerHTML = '<pre id="results">' + JSON.stringify(results) + '</pre>';
</script></body></html>
"""


def html_of(node):
    inner = "".join(html_of(child) for child in node["children"])
    return '<div style="%s">%s</div>' % (node["style"], inner)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    names = [c["name"] for c in CASES]
    assert len(names) == len(set(names)), "case names must be distinct"
    body = "\n".join('<div class="case" data-name="%s">%s</div>' % (c["name"], html_of(c["root"])) for c in CASES)
    with tempfile.TemporaryDirectory() as folder:
        page = os.path.join(folder, "cases.html")
        with open(page, "w") as f:
            f.write(PAGE % body)
        command = ["chromium", "--headless", "--disable-gpu", "--dump-dom", "file://" + page]
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")
        dom = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    start = dom.index('<pre id="results">') + len('<pre id="results">')
    end = dom.index("</pre>", start)
    results = json.loads(dom[start:end].replace("&quot;", '"').replace("&amp;", "&"))
    table = [{"name": c["name"], "root": c["root"], "boxes": results[c["name"]]} for c in CASES]
    text = json.dumps(table, indent=None, separators=(",", ":"))
    with open(os.path.join(here, "flex_reference.hpp"), "w") as f:
        f.write("#pragma once\n\n")
        f.write("// Written by make_flex_reference.py from boxes that headless Chromium laid out; do not edit.\n")
        f.write("// Each case: a tree of boxes with CSS styles, and every box's border box relative to the\n")
        f.write("// root's, in tree order (pre-order): [x, y, width, height], or null for a box that is not shown.\n\n")
        f.write("inline constexpr const char* kFlexReference = R\"json(")
        f.write(text)
        f.write(")json\";\n")
    print("wrote %d cases" % len(table))


if __name__ == "__main__":
    sys.exit(main())
