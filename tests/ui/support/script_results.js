// The results the product's own scripts write when they succeed, read from their text, so that
// stand-ins (the demo back end) can be held to the real shapes.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const PS_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../ps');

// The success results of the product's own scripts, read from their text: every hashtable literal
// with `ok = $true` at its top level (written straight to `Out-Json` or returned by a function),
// with the members of the hashtables its values hold or name (`pc = $pc` → the keys `$pc` is
// built with). Hashtable literals are how every script writes its result.
const HASHTABLE = /(?:\[ordered\])?@\{/g;

function hashtableAt(text, open) {
  // `open` is the index of "@{"; answers [[key, value text], …] of its top level.
  const entries = [];
  let depth = 0;
  let quote = null;
  let seg = '';
  const flush = () => {
    const m = /^\s*(\w+)\s*=\s*([\s\S]*?)\s*$/.exec(seg);
    if (m) entries.push([m[1], m[2]]);
    seg = '';
  };
  for (let i = open + 2; i < text.length; i++) {
    const c = text[i];
    if (quote) {
      if (c === quote) quote = null;
      seg += c;
      continue;
    }
    if (c === "'" || c === '"') quote = c;
    else if ('({['.includes(c)) depth++;
    else if (')]'.includes(c) || (c === '}' && depth > 0)) depth--;
    else if (c === '}') {
      flush();
      return entries;
    } else if (depth === 0 && (c === ';' || c === '\n')) {
      flush();
      continue;
    }
    seg += c;
  }
  throw new Error('unclosed hashtable');
}

/** Keys of the hashtable a value holds (`@{…}`) or names (`$x`, built as `$x = @{…}`), else null. */
function membersOf(text, value) {
  let keys = null;
  const inline = /^(?:\[ordered\])?@\{/.exec(value);
  const ref = /^\$(\w+)$/.exec(value);
  const built = ref && new RegExp(`\\$${ref[1]}\\s*\\+?=\\s*(?:\\[ordered\\])?@\\{`).exec(text);
  if (inline) keys = hashtableAt(value, inline[0].length - 2).map(([n]) => n);
  else if (built) keys = hashtableAt(text, built.index + built[0].length - 2).map(([n]) => n);
  // A hashtable built empty is filled with names known only at run time (`freed` by category).
  return keys && keys.length ? keys.sort() : null;
}

export function successShapes(text) {
  const shapes = [];
  for (const m of text.matchAll(HASHTABLE)) {
    const entries = hashtableAt(text, m.index + m[0].length - 2);
    if (!entries.some(([k, v]) => k === 'ok' && v === '$true')) continue;
    shapes.push(Object.fromEntries(entries.map(([k, v]) => [k, membersOf(text, v)])));
  }
  return shapes;
}

/** Every script in ps/ except the prelude: { name, shapes }. */
export function shippedScripts(dir = PS_DIR) {
  return fs
    .readdirSync(dir)
    .filter((f) => f.endsWith('.ps1') && f !== 'prelude.ps1')
    .sort()
    .map((f) => ({ name: f.slice(0, -4), shapes: successShapes(fs.readFileSync(path.join(dir, f), 'utf8')) }));
}
