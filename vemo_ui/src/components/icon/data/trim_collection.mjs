// Writes a trimmed IconifyJSON collection: the icons and aliases a name list asks for, taken from a
// full collection (an npm package's icons.json, or one of our own). Run by the build; a listed name
// the source lacks, an alias whose parent is not written, or a collection that does not match the
// list's expectations (counts, size, whether the icons paint with currentColor) fails the build with
// a message naming the collection, the name and the source.
//
//   node trim_collection.mjs --source <icons.json> --from <label> --list <list.txt> --out <out.json>
//
// The list: "#" starts a comment line; one "expect" line
//   expect icons <n> aliases <n> width <n|none> height <n|none> paint <currentColor|colour>
// then one icon name a line, and "alias <name>" for aliases (written in list order, so an alias of
// an alias resolves whatever order the reader stores them in). A listed icon that the source has
// only as an alias is written as an icon with its parent's body (and said so); "hidden" flags and
// every key the reader does not take are dropped. The output is written beside itself first and
// then renamed, so a failed run leaves no stale collection behind.

import { readFileSync, renameSync, writeFileSync } from "node:fs";

function fail(message) {
    process.stderr.write(`trim_collection: ${message}\n`);
    process.exit(1);
}

function parse_arguments(argv) {
    const options = {};
    for (let i = 0; i < argv.length; i += 2) {
        const key = argv[i];
        if (!["--source", "--from", "--list", "--out"].includes(key) || i + 1 >= argv.length) {
            fail(`usage: --source <icons.json> --from <label> --list <list.txt> --out <out.json> (at "${key}")`);
        }
        options[key.slice(2)] = argv[i + 1];
    }
    for (const key of ["source", "from", "list", "out"]) {
        if (!(key in options)) {
            fail(`--${key} is missing`);
        }
    }
    return options;
}

function read_list(path) {
    let expect = null;
    const icons = [];
    const aliases = [];
    const seen = new Set();
    readFileSync(path, "utf8").split("\n").forEach((raw, index) => {
        const line = raw.trim();
        const where = `${path}:${index + 1}`;
        if (line === "" || line.startsWith("#")) {
            return;
        }
        const words = line.split(/\s+/);
        if (words[0] === "expect") {
            const m = line.match(
                /^expect icons (\d+) aliases (\d+) width (\d+|none) height (\d+|none) paint (currentColor|colour)$/);
            if (!m || expect) {
                fail(`${where}: expected one "expect icons <n> aliases <n> width <n|none> height <n|none> ` +
                     `paint <currentColor|colour>" line`);
            }
            const size = (text) => (text === "none" ? undefined : Number(text));
            expect = { icons: Number(m[1]), aliases: Number(m[2]), width: size(m[3]), height: size(m[4]),
                       monochrome: m[5] === "currentColor" };
            return;
        }
        const is_alias = words[0] === "alias" && words.length === 2;
        if (words.length !== (is_alias ? 2 : 1)) {
            fail(`${where}: "${line}" is neither a name nor "alias <name>"`);
        }
        const name = is_alias ? words[1] : words[0];
        if (seen.has(name)) {
            fail(`${where}: "${name}" is listed twice`);
        }
        seen.add(name);
        (is_alias ? aliases : icons).push(name);
    });
    if (!expect) {
        fail(`${path}: the "expect" line is missing`);
    }
    return { expect, icons, aliases };
}

function own(object, key) {
    return object !== undefined && Object.prototype.hasOwnProperty.call(object, key);
}

// The icon a listed name stands for in the source: itself, or the icon at the end of its alias
// chain (transformations of aliases are not applied by the reader, so none may be asked for).
function find_icon(source, name, from) {
    let current = name;
    const chain = new Set();
    while (!own(source.icons, current)) {
        if (!own(source.aliases, current) || chain.has(current)) {
            fail(`${source.prefix}: "${name}" is not in ${from}`);
        }
        chain.add(current);
        const alias = source.aliases[current];
        if (Object.keys(alias).some((key) => key !== "parent")) {
            fail(`${source.prefix}: "${name}" is an alias with a transformation in ${from}`);
        }
        current = alias.parent;
    }
    return { name: current, icon: source.icons[current] };
}

function main() {
    const options = parse_arguments(process.argv.slice(2));
    const list = read_list(options.list);
    let source;
    try {
        source = JSON.parse(readFileSync(options.source, "utf8"));
    } catch (error) {
        fail(`${options.source} (${options.from}): ${error.message}`);
    }
    const prefix = source.prefix;

    const out = { prefix };
    if (source.width !== list.expect.width || source.height !== list.expect.height) {
        fail(`${prefix}: ${options.from} is ${source.width ?? "none"} x ${source.height ?? "none"}, ` +
             `the list expects ${list.expect.width ?? "none"} x ${list.expect.height ?? "none"}`);
    }
    if (source.width !== undefined) {
        out.width = source.width;
    }
    if (source.height !== undefined) {
        out.height = source.height;
    }

    out.icons = {};
    for (const name of list.icons) {
        const found = find_icon(source, name, options.from);
        if (found.name !== name) {
            process.stdout.write(`${prefix}: "${name}" is an alias of "${found.name}" in ${options.from}; ` +
                                 `written as an icon\n`);
        }
        const icon = { body: found.icon.body };
        for (const key of ["width", "height"]) {
            if (found.icon[key] !== undefined) {
                icon[key] = found.icon[key];
            }
        }
        const paints = icon.body.includes("currentColor");
        if (paints !== list.expect.monochrome) {
            fail(`${prefix}: "${name}" ${paints ? "paints" : "does not paint"} with currentColor in ` +
                 `${options.from}; the list expects ${list.expect.monochrome ? "monochrome" : "colour"} icons`);
        }
        out.icons[name] = icon;
    }

    const aliases = {};
    for (const name of list.aliases) {
        if (!own(source.aliases, name)) {
            fail(`${prefix}: alias "${name}" is not in ${options.from}`);
        }
        const parent = source.aliases[name].parent;
        if (!own(out.icons, parent) && !own(aliases, parent)) {
            fail(`${prefix}: alias "${name}": its parent "${parent}" is not listed before it (${options.from})`);
        }
        aliases[name] = { parent };
    }
    if (list.aliases.length > 0) {
        out.aliases = aliases;
    }

    if (list.icons.length !== list.expect.icons || list.aliases.length !== list.expect.aliases) {
        fail(`${prefix}: the list names ${list.icons.length} icons and ${list.aliases.length} aliases, ` +
             `it expects ${list.expect.icons} and ${list.expect.aliases}`);
    }

    const partial = `${options.out}.partial`;
    writeFileSync(partial, JSON.stringify(out));
    renameSync(partial, options.out);
}

main();
