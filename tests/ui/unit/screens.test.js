// The screen registry against the product's navigation table, and the page's rules for screen
// modules: each draws from a registry line, wires no events of its own, and is preloaded.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { NAV, NAV_FOOT, SCREENS, SCREEN_IDS, knownScreen, screenEntry } from '../../../ui/js/screens.js';
import { icon } from '../../../ui/js/icons.js';

const UI = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../ui');

test('navigation: the ten screens in order, with their group headers, labels and the foot entry', () => {
  const shown = NAV.map((n) => (n.header ? `[${n.header}]` : `${n.id}:${n.label}`));
  assert.deepEqual(shown, [
    'inicio:Inicio',
    '[Mejorar]',
    'optim:Optimizar',
    'limpieza:Liberar espacio',
    'arranque:Programas al iniciar',
    'anuncios:Bloquear anuncios',
    '[Revisar]',
    'salud:Salud',
    'velocidad:Velocidad de internet',
    'procesos:En uso ahora',
    'equipo:Mi equipo',
  ]);
  assert.deepEqual([NAV_FOOT.id, NAV_FOOT.label], ['ayuda', 'Ayuda y ajustes']);
  assert.deepEqual(SCREEN_IDS, ['inicio', 'optim', 'limpieza', 'arranque', 'anuncios', 'salud', 'velocidad', 'procesos', 'equipo', 'ayuda']);
});

test('every screen has a drawing module and its own icon', () => {
  const blank = icon('no-such-icon');
  for (const s of SCREENS) {
    assert.equal(typeof s.screen.draw, 'function', `${s.id} draws`);
    assert.notEqual(icon(s.id), blank, `${s.id} has an icon`);
    assert.equal(screenEntry(s.id), s);
  }
});

test('only the ten screen ids are known pages', () => {
  for (const id of SCREEN_IDS) assert.ok(knownScreen(id), id);
  for (const id of ['', 'Inicio', 'nada', null, undefined, 'toString', 'constructor', 'welcome', 'link']) {
    assert.equal(knownScreen(id), false, String(id));
    assert.equal(screenEntry(id), null, String(id));
  }
});

function moduleFiles(dir, base = dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) return moduleFiles(p, base);
    return e.name.endsWith('.js') ? [path.relative(base, p).split(path.sep).join('/')] : [];
  });
}

test('index.html preloads every module, so a new screen is fetched with the rest', () => {
  const html = fs.readFileSync(path.join(UI, 'index.html'), 'utf8');
  const preloaded = new Set([...html.matchAll(/<link rel="modulepreload" href="([^"]+)">/g)].map((m) => m[1]));
  const entry = /<script type="module" src="([^"]+)">/.exec(html)[1];
  for (const f of moduleFiles(path.join(UI, 'js'))) {
    const href = `js/${f}`;
    if (href !== entry) assert.ok(preloaded.has(href), `${href} is preloaded`);
  }
  for (const href of preloaded) assert.ok(fs.existsSync(path.join(UI, href)), `${href} exists`);
});

test('screen modules wire no events of their own: the shell hands them theirs', () => {
  const dir = path.join(UI, 'js/screens');
  for (const f of moduleFiles(dir)) {
    const src = fs.readFileSync(path.join(dir, f), 'utf8');
    assert.doesNotMatch(src, /addEventListener|\.on[a-z]+\s*=[^=]/, f);
  }
});
