// "Liberar espacio" without the DOM: the junk card's figures and texts, what the two cleaning
// runs add up to, what a move to the Recycle Bin leaves in the large-file list, and the progress
// caps of a step made of sub-tasks.

import { gb, plural } from './format.js';

/** Second line of each junk category; the name itself comes from the scan. */
export const CAT_TEXT = Object.freeze({
  temp: 'Lo que dejan los programas al instalarse o trabajar. Se saltea lo de las últimas 24 horas.',
  browsers: 'Copias de páginas que el navegador vuelve a bajar. No borra contraseñas, historial ni sesiones.',
  crash: 'Reportes que se guardan cuando un programa se cuelga.',
  dx: 'Datos de gráficos que Windows vuelve a crear solo.',
  wintemp: 'Temporales del propio Windows.',
  wu: 'Instaladores de actualizaciones que ya se aplicaron.',
  deliv: 'Copias de actualizaciones que Windows comparte en la red.',
  syswer: 'Reportes de errores del sistema.',
  recycle: 'Lo que ya borraste. Al vaciarla no se puede recuperar.',
});

const ICONS = [
  [['.mp4', '.mkv', '.avi', '.mov', '.wmv'], '🎬'],
  [['.iso', '.img'], '💿'],
  [['.zip', '.rar', '.7z', '.tar', '.gz'], '🗜'],
  [['.exe', '.msi'], '⚙'],
  [['.jpg', '.jpeg', '.png', '.heic', '.raw', '.psd'], '🖼'],
  [['.mp3', '.wav', '.flac'], '🎵'],
  [['.pdf', '.doc', '.docx', '.xls', '.xlsx', '.ppt', '.pptx'], '📄'],
];

/** The list icon of a file, by its extension in any case ("Foto.JPG" or ".JPG"). */
export function fileIcon(extOrName) {
  const s = String(extOrName ?? '').toLowerCase();
  const dot = s.lastIndexOf('.');
  const ext = dot >= 0 ? s.slice(dot) : '';
  for (const [list, ico] of ICONS) if (list.includes(ext)) return ico;
  return '📦';
}

const size = (c) => Math.max(0, Number(c && c.bytes) || 0);

/** The categories of a scan; a failed scan or a missing list is an empty one. */
export function scanCats(scan) {
  return scan && Array.isArray(scan.cats) ? scan.cats.filter((c) => c && typeof c === 'object') : [];
}

/** Whether a category is ticked: the user's choice when made, else all but the Recycle Bin. */
export function isSelected(sel, id) {
  return sel && Object.hasOwn(sel, id) ? !!sel[id] : id !== 'recycle';
}

/** What the size column shows: Windows' own categories unmeasured for lack of permission wait for the cleaning. */
export function sizeText(cat) {
  if (cat.admin === true && cat.partial === true && size(cat) === 0) return 'al limpiar';
  return gb(size(cat));
}

/** total of the ticked categories and whether one of them needs Windows' permission. */
export function junkTotals(cats, sel) {
  let total = 0;
  let needsAdmin = false;
  for (const c of cats) {
    if (!isSelected(sel, c.id)) continue;
    total += size(c);
    if (c.admin === true) needsAdmin = true;
  }
  return { total, needsAdmin };
}

/**
 * The closing row of the junk card. `cleaning` and `waitingPermission` are the two busy markers;
 * `browsersOpen` the scan's list of open browsers.
 */
export function junkClosing({ cats, sel, cleaning = false, waitingPermission = false, browsersOpen = [] }) {
  const { total, needsAdmin } = junkTotals(cats, sel);
  let title;
  if (cleaning) title = waitingPermission ? 'Liberando… y esperando tu permiso' : 'Liberando…';
  else title = `Se pueden liberar ${gb(total)}`;
  let text;
  if (cleaning && waitingPermission) text = 'Tocá «Sí» en el aviso de Windows. Si no lo ves, está titilando en la barra de tareas.';
  else if (needsAdmin) text = 'Windows te va a pedir permiso para limpiar sus propios archivos.';
  else text = 'No hace falta cerrar nada.';
  if (Array.isArray(browsersOpen) && browsersOpen.length) text += ' Cerrá el navegador para liberar más caché.';
  return { title, text, total, needsAdmin, disabled: cleaning || (total === 0 && !needsAdmin) };
}

/** The score's leftover junk: everything measured except the Recycle Bin. */
export function junkLeftOf(cats) {
  return cats.reduce((s, c) => (c.id === 'recycle' ? s : s + size(c)), 0);
}

/** The ticked ids in scan order, split into the user's run and the elevated run. */
export function cleanPlan(cats, sel) {
  const chosen = cats.filter((c) => isSelected(sel, c.id));
  return {
    ids: chosen.map((c) => c.id),
    user: chosen.filter((c) => c.admin !== true).map((c) => c.id),
    admin: chosen.filter((c) => c.admin === true).map((c) => c.id),
    emptiesBin: chosen.some((c) => c.id === 'recycle'),
  };
}

const total = (r) => Math.max(0, Number(r && r.total) || 0);

/**
 * What the two runs freed. `user` / `admin` are their results (null when not run, `{ok:false,
 * error}` when rejected). A declined permission prompt frees nothing of Windows' own files.
 */
export function cleanOutcome(user, admin) {
  const cancelled = !!(admin && admin.cancelled === true);
  const userFailed = !!(user && user.ok !== true);
  const freed = (userFailed ? 0 : total(user)) + (cancelled || !admin || admin.ok !== true ? 0 : total(admin));
  let toast;
  if (userFailed) toast = { text: `No se pudo limpiar: ${user.error || 'error'}`, error: true };
  else {
    toast = { text: `Liberaste ${gb(freed)}.` };
    if (cancelled) toast.text += ' Los archivos de Windows quedaron sin limpiar porque no se dio permiso.';
  }
  return { freed, cancelled, userFailed, toast };
}

/** Adds a cleaning to the lifetime statistics (callers save). Nothing changes when the user run failed. */
export function recordCleaning(cfg, outcome, now = Date.now()) {
  if (outcome.userFailed) return;
  const stats = (cfg.stats = cfg.stats && typeof cfg.stats === 'object' ? cfg.stats : {});
  stats.freedBytes = (Number(stats.freedBytes) || 0) + outcome.freed;
  stats.cleanCount = (Number(stats.cleanCount) || 0) + 1;
  cfg.lastMaint = now;
}

const files = (list) => (Array.isArray(list) ? list.filter((f) => f && typeof f.path === 'string') : []);

/** The large-file groups of a `bigfiles` result, old downloads first. */
export function bigGroups(big) {
  const r = big || {};
  const days = Number(r.oldDays) > 0 ? Number(r.oldDays) : 90;
  return [
    { key: 'old', head: `Descargas de hace más de ${days} días`, text: 'Instaladores y archivos que bajaste y quizás ya no usás.', files: files(r.oldDownloads) },
    { key: 'big', head: 'Archivos de más de 500 MB', text: 'Videos, imágenes de disco, backups viejos…', files: files(r.big) },
  ];
}

/** The chosen files in the order they are sent: old downloads first, then large files. */
export function chosenFiles(big, bigSel) {
  const seen = new Set();
  const out = [];
  for (const g of bigGroups(big)) {
    for (const f of g.files) {
      if (bigSel && bigSel[f.path] && !seen.has(f.path)) {
        seen.add(f.path);
        out.push(f);
      }
    }
  }
  return out;
}

export function bigClosingTitle(chosen) {
  if (!chosen.length) return 'Elegí lo que quieras borrar';
  const bytes = chosen.reduce((s, f) => s + Math.max(0, Number(f.bytes) || 0), 0);
  return `${plural(chosen.length, 'archivo elegido', 'archivos elegidos')} · ${gb(bytes)}`;
}

/**
 * A `recycle` answer applied to the kept search result: only paths listed in `done` leave the
 * lists; every path that was sent loses its tick. Answers the toast text.
 */
export function applyRecycle(big, bigSel, sent, result) {
  const done = new Set(result && Array.isArray(result.done) ? result.done.filter((p) => typeof p === 'string') : []);
  if (big) {
    if (Array.isArray(big.oldDownloads)) big.oldDownloads = big.oldDownloads.filter((f) => !(f && done.has(f.path)));
    if (Array.isArray(big.big)) big.big = big.big.filter((f) => !(f && done.has(f.path)));
  }
  for (const p of sent) delete bigSel[p];
  const bytes = Number(result && result.bytes);
  return `${plural(done.size, 'archivo fue', 'archivos fueron')} a la Papelera (${gb(Number.isFinite(bytes) ? Math.max(0, bytes) : 0)}). Vaciala desde arriba para liberar el espacio.`;
}

/** The Storage Sense switch after a change: the real state the script reported, off without an answer. */
export function storageSenseAfter(result) {
  const enabled = !!(result && result.ok === true && result.enabled === true);
  return { enabled, toast: enabled ? 'Listo: Windows se va a limpiar solo una vez por mes.' : 'Limpieza automática desactivada.' };
}

/**
 * The highest a step's bar may creep to while its (k+1)-th of n sub-tasks runs: a few percent
 * short of that sub-task's share, never past 95 and never under 8.
 */
export function progressCap(k, n) {
  return Math.min(95, Math.max(8, ((k + 1) / n) * 100 - 4));
}
