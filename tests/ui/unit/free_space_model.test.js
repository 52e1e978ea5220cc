import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  fileIcon, isSelected, sizeText, junkClosing, junkLeftOf, cleanPlan, cleanOutcome, recordCleaning, bigGroups, chosenFiles,
  bigClosingTitle, applyRecycle, storageSenseAfter, progressCap,
} from '../../../ui/js/free_space_model.js';

const MiB = 1048576;
const GiB = 1073741824;

const cat = (id, bytes, admin = false, partial = admin) => ({ id, label: id, admin, bytes, files: 1, partial });
const SCAN = [cat('temp', 300 * MiB), cat('browsers', 200 * MiB), cat('wintemp', 0, true), cat('wu', 0, true), cat('recycle', GiB)];

test('progress caps: a few percent short of each sub-task\'s share, between 8 and 95', () => {
  const round2 = (x) => Math.round(x * 100) / 100;
  for (const [k, n, cap] of [[0, 3, 29.33], [1, 3, 62.67], [2, 3, 95], [0, 1, 95], [0, 20, 8], [1, 20, 8], [3, 20, 16], [9, 10, 95]]) {
    assert.equal(round2(progressCap(k, n)), cap, `cap(${k}, ${n})`);
  }
});

test('default selection is everything but the Recycle Bin; the user\'s choice wins', () => {
  assert.equal(isSelected({}, 'temp'), true);
  assert.equal(isSelected({}, 'recycle'), false);
  assert.equal(isSelected({ temp: false, recycle: true }, 'temp'), false);
  assert.equal(isSelected({ temp: false, recycle: true }, 'recycle'), true);
  // An inherited name is not a choice.
  assert.equal(isSelected({}, 'constructor'), true);
});

test('closing row of the junk card in each state', () => {
  const rows = [
    // [selection, cleaning, waiting, browsers, title, text, disabled]
    [{}, false, false, [], 'Se pueden liberar 500 MB', 'Windows te va a pedir permiso para limpiar sus propios archivos.', false],
    [{ wintemp: false, wu: false }, false, false, ['chrome'], 'Se pueden liberar 500 MB', 'No hace falta cerrar nada. Cerrá el navegador para liberar más caché.', false],
    // Only Windows' own categories, measured at 0: still something to do.
    [{ temp: false, browsers: false }, false, false, [], 'Se pueden liberar 0,0 MB', 'Windows te va a pedir permiso para limpiar sus propios archivos.', false],
    [{ temp: false, browsers: false, wintemp: false, wu: false }, false, false, [], 'Se pueden liberar 0,0 MB', 'No hace falta cerrar nada.', true],
    [{ recycle: true, wintemp: false, wu: false }, false, false, [], 'Se pueden liberar 1,5 GB', 'No hace falta cerrar nada.', false],
    [{}, true, true, ['msedge'], 'Liberando… y esperando tu permiso', 'Tocá «Sí» en el aviso de Windows. Si no lo ves, está titilando en la barra de tareas. Cerrá el navegador para liberar más caché.', true],
    [{}, true, false, [], 'Liberando…', 'Windows te va a pedir permiso para limpiar sus propios archivos.', true],
  ];
  for (const [sel, cleaning, waitingPermission, browsersOpen, title, text, disabled] of rows) {
    const c = junkClosing({ cats: SCAN, sel, cleaning, waitingPermission, browsersOpen });
    assert.deepEqual([c.title, c.text, c.disabled], [title, text, disabled], JSON.stringify(sel));
  }
  // A failed scan: nothing listed, nothing to free.
  const empty = junkClosing({ cats: [], sel: {} });
  assert.deepEqual([empty.title, empty.disabled], ['Se pueden liberar 0,0 MB', true]);
});

test('sizes: negative counts as 0, unmeasured Windows categories wait for the cleaning', () => {
  assert.equal(sizeText(cat('wu', 0, true, true)), 'al limpiar');
  assert.equal(sizeText(cat('wu', 0, true, false)), '0,0 MB');
  assert.equal(sizeText(cat('wu', 5 * MiB, true, true)), '5,0 MB');
  assert.equal(sizeText(cat('temp', 0, false, true)), '0,0 MB');
  assert.equal(sizeText(cat('temp', -1)), '0,0 MB');
  assert.equal(junkClosing({ cats: [cat('temp', -5 * GiB), cat('crash', MiB)], sel: {} }).title, 'Se pueden liberar 1,0 MB');
  assert.equal(junkLeftOf([cat('temp', 300), cat('recycle', 5000), cat('wu', -7, true), cat('dx', 20)]), 320);
});

test('cleaning plan: scan order, split by permission, Recycle Bin only when ticked', () => {
  assert.deepEqual(cleanPlan(SCAN, {}), { ids: ['temp', 'browsers', 'wintemp', 'wu'], user: ['temp', 'browsers'], admin: ['wintemp', 'wu'], emptiesBin: false });
  assert.deepEqual(cleanPlan(SCAN, { recycle: true, temp: false, wu: false }), { ids: ['browsers', 'wintemp', 'recycle'], user: ['browsers', 'recycle'], admin: ['wintemp'], emptiesBin: true });
});

test('what a cleaning freed, said and recorded', () => {
  const rows = [
    // [user result, admin result, freed, toast, statistics change]
    [{ ok: true, total: 300 * MiB }, { ok: true, total: 200 * MiB }, 500 * MiB, 'Liberaste 500 MB.', true],
    [{ ok: true, total: 300 * MiB }, { ok: false, cancelled: true, total: 9 * GiB }, 300 * MiB, 'Liberaste 300 MB. Los archivos de Windows quedaron sin limpiar porque no se dio permiso.', true],
    [{ ok: true, total: -4 }, { ok: true, total: -9 }, 0, 'Liberaste 0,0 MB.', true],
    [null, { ok: true, total: GiB }, GiB, 'Liberaste 1,0 GB.', true],
    [{ ok: true, total: GiB }, { ok: false, error: 'el script no respondió' }, GiB, 'Liberaste 1,0 GB.', true],
    [{ ok: false, error: 'sin acceso' }, { ok: true, total: GiB }, GiB, 'No se pudo limpiar: sin acceso', false],
  ];
  for (const [user, admin, freed, text, counts] of rows) {
    const out = cleanOutcome(user, admin);
    assert.equal(out.freed, freed, text);
    assert.equal(out.toast.text, text);
    const cfg = { stats: { freedBytes: GiB, cleanCount: 2 } };
    recordCleaning(cfg, out, 1234);
    assert.deepEqual(cfg, counts ? { stats: { freedBytes: GiB + freed, cleanCount: 3 }, lastMaint: 1234 } : { stats: { freedBytes: GiB, cleanCount: 2 } }, text);
  }
  const fresh = {};
  recordCleaning(fresh, cleanOutcome({ ok: true, total: 10 }, null), 5);
  assert.deepEqual(fresh, { stats: { freedBytes: 10, cleanCount: 1 }, lastMaint: 5 });
});

test('file icons by extension, in any case', () => {
  const rows = [['.MP4', '🎬'], ['Foto.JPEG', '🖼'], ['.iso', '💿'], ['x.tar.gz', '🗜'], ['.msi', '⚙'], ['.flac', '🎵'], ['.PPTX', '📄'], ['.txt', '📦'], ['', '📦'], [null, '📦']];
  for (const [e, ico] of rows) assert.equal(fileIcon(e), ico, String(e));
});

const f = (name, folder, bytes) => ({ path: `C:\\Users\\u\\${folder}\\${name}`, name, folder, bytes, modified: 0, ext: name.slice(name.lastIndexOf('.')) });

test('large-file groups, chosen files in sending order and the closing title', () => {
  const big = { oldDays: 120, big: [f('a.mkv', 'Videos', 2 * GiB), f('b.zip', 'Escritorio', GiB)], oldDownloads: [f('c.exe', 'Descargas', 10 * MiB)] };
  const [old, large] = bigGroups(big);
  assert.equal(old.head, 'Descargas de hace más de 120 días');
  assert.equal(large.head, 'Archivos de más de 500 MB');
  assert.equal(bigGroups({}).at(0).head, 'Descargas de hace más de 90 días');
  const sel = { [big.big[1].path]: true, [big.oldDownloads[0].path]: true };
  assert.deepEqual(chosenFiles(big, sel).map((x) => x.name), ['c.exe', 'b.zip']);
  assert.equal(bigClosingTitle(chosenFiles(big, sel)), '2 archivos elegidos · 1,0 GB');
  assert.equal(bigClosingTitle(chosenFiles(big, { [big.big[0].path]: true })), '1 archivo elegido · 2,0 GB');
  assert.equal(bigClosingTitle([]), 'Elegí lo que quieras borrar');
});

test('a move to the Recycle Bin removes only the moved files and unticks every file sent', () => {
  const moved = f('a.mkv', 'Videos', 2 * GiB);
  const stuck = f('c.exe', 'Descargas', 10 * MiB);
  const other = f('d.iso', 'Descargas', 3 * GiB);
  const big = { big: [moved], oldDownloads: [stuck, other] };
  const sel = { [moved.path]: true, [stuck.path]: true };
  const text = applyRecycle(big, sel, [stuck.path, moved.path], { ok: true, done: [moved.path], failed: [stuck.path], bytes: 2 * GiB });
  assert.equal(text, '1 archivo fue a la Papelera (2,0 GB). Vaciala desde arriba para liberar el espacio.');
  assert.deepEqual(big, { big: [], oldDownloads: [stuck, other] });
  assert.deepEqual(sel, {});
  const two = applyRecycle({ big: [], oldDownloads: [stuck, other] }, {}, [stuck.path, other.path], { ok: true, done: [stuck.path, other.path], failed: [] });
  assert.equal(two, '2 archivos fueron a la Papelera (0,0 MB). Vaciala desde arriba para liberar el espacio.');
});

test('Storage Sense reports the real state, off without an answer', () => {
  assert.deepEqual(storageSenseAfter({ ok: true, enabled: true }), { enabled: true, toast: 'Listo: Windows se va a limpiar solo una vez por mes.' });
  for (const r of [{ ok: true, enabled: false }, null, { ok: false, error: 'x', enabled: true }]) {
    assert.deepEqual(storageSenseAfter(r), { enabled: false, toast: 'Limpieza automática desactivada.' });
  }
});
