// "Salud": the stored health reading as cards (disk and drives, battery, antivirus, Windows Update,
// restart), each with the one action that helps. Reads the machine only through the shared reading.

import { state } from '../state.js';
import { ps, psAdmin, openUrl, wsp } from '../host.js';
import { render, rerenderIf } from '../shell.js';
import { toast, confirmBox } from '../dialogs.js';
import { refreshHealth } from '../health.js';
import { esc } from '../format.js';
import { adminMark } from '../icons.js';
import { SITE_LABEL } from '../deploy.js';
import { diskCard, driveLines, lowDrivesLine, batteryCard, avCard, updateCard, restartCard, checkedText, wspText, trimToast } from '../health_checks_model.js';

const VIEW = 'salud';
// After a failed reading, the screen waits this long before it asks again instead of spinning on it.
const RETRY_MS = 30000;

let reading = false;
let retryTimer = 0;
// The reading "Actualizar" set aside: it comes back if the new one fails, so a failed reading
// never leaves the PC without any.
let setAside = null;

function readNow() {
  if (reading) return;
  const since = Date.now() - state.healthFailAt;
  if (state.healthFailAt && since < RETRY_MS) {
    clearTimeout(retryTimer);
    retryTimer = setTimeout(() => rerenderIf(VIEW), RETRY_MS - since);
    return;
  }
  reading = true;
  refreshHealth(true).then(() => {
    reading = false;
    if (!state.cfg.health && setAside) state.cfg.health = setAside;
    setAside = null;
    rerenderIf(VIEW);
  });
}

function valHtml(value, color) {
  return `<p class="hc-val${color ? ` c-${color}` : ''}">${esc(value)}</p>`;
}

function driveHtml(l) {
  const sys = l.system ? ' <span class="hc-sys">(Windows)</span>' : '';
  return `<li class="hc-drive"><span class="hc-letter"><b>${esc(l.letter)}</b>${sys}</span><span class="hc-bar" aria-hidden="true"><i class="f-${l.color}" style="width:${l.usedPct.toFixed(1)}%"></i></span><span class="hc-size">${esc(l.sizeText)}</span><span class="hc-free c-${l.color}">${esc(l.freeText)}</span></li>`;
}

function diskHtml(h) {
  const d = diskCard(h);
  let act = '';
  if (d.action === 'trim') {
    const busy = !!state.busy.trim;
    act = `<div class="hc-act">${adminMark()}<button type="button" class="btn ghost sm" data-act="trim"${busy ? ' disabled' : ''}>${busy ? '<span class="spin inline" aria-hidden="true"></span> ' : ''}Optimizar SSD</button></div>`;
  } else if (d.action === 'ssd') {
    act = '<div class="hc-act"><button type="button" class="btn ghost sm" data-act="askSsd">Consultar pasar a SSD</button></div>';
  }
  const drives = driveLines(h);
  const low = lowDrivesLine(h);
  let html = `<section class="card hc-card hc-disk" aria-labelledby="hc-disk-l"><div class="hc-top"><div class="hc-txt"><h2 class="sec-label" id="hc-disk-l">Discos</h2>${valHtml(d.value, d.color)}<p class="hc-line">${esc(d.line)}</p></div>${act}</div>`;
  if (drives.length) html += `<ul class="hc-drives">${drives.map(driveHtml).join('')}</ul>`;
  if (low) html += `<p class="hc-note c-warn hc-low">${esc(low)}</p>`;
  if (d.hddHint) html += '<p class="hc-note">Pasar a un SSD hace que todo abra varias veces más rápido.</p>';
  if (d.failing) {
    html += '<div class="notice orange hc-failing" role="note"><span class="n-ico" aria-hidden="true">⚠</span><p>Windows marca el disco con problemas. <b>Hacé una copia de tus archivos</b> y hacelo revisar. <button type="button" class="link" data-act="askDisk">Consultar en Vorquel</button></p></div>';
  }
  return `${html}</section>`;
}

function batteryHtml(h) {
  const b = batteryCard(h);
  if (!b) return '';
  let html = `<section class="card hc-card hc-battery" aria-labelledby="hc-bat-l"><h2 class="sec-label" id="hc-bat-l">Batería</h2>${valHtml(b.value, b.color)}<p class="hc-line">${esc(b.line)}</p>`;
  if (b.capacity) html += `<p class="hc-line hc-cap">${esc(b.capacity)}</p>`;
  if (b.weak) {
    html += '<p class="hc-note">Con menos del 70%, la batería dura bastante menos.</p><div><button type="button" class="btn ghost sm" data-act="askBattery">Consultar cambio de batería</button></div>';
  }
  return `${html}</section>`;
}

function smallCard(cls, label, value, color, lineHtml, button) {
  return `<section class="card hc-card ${cls}" aria-labelledby="${cls}-l"><h2 class="sec-label" id="${cls}-l">${label}</h2>${valHtml(value, color)}<p class="hc-line">${lineHtml}</p><div class="hc-foot">${button}</div></section>`;
}

function smallCards(h) {
  const av = avCard(h);
  const up = updateCard(h);
  const rs = restartCard(h);
  const avBtn = `<button type="button" class="btn sm ${av.solid ? 'primary' : 'ghost'}" data-act="openDefender">Abrir Seguridad de Windows</button>`;
  const upLine = `${esc(up.line)}${up.waiting ? ' · <b>espera un reinicio</b>' : ''}`;
  const upBtn = '<button type="button" class="btn ghost sm" data-act="openUpdate">Abrir Windows Update</button>';
  const rsLine = `${esc(rs.line)}${rs.fastStartup ? ' Apagar no reinicia del todo: usá <b>Reiniciar</b>.' : ''}`;
  const rsBtn = `<button type="button" class="btn sm ${rs.solid ? 'primary' : 'ghost'}" data-act="reboot">Reiniciar ahora</button>`;
  return `<div class="hc-row3">${smallCard('hc-av', 'Antivirus', av.value, av.color, esc(av.line), avBtn)}${smallCard('hc-upd', 'Windows Update', up.value, up.color, upLine, upBtn)}${smallCard('hc-rs', 'Reinicio', rs.value, rs.color, rsLine, rsBtn)}</div>`;
}

async function trim() {
  if (state.busy.trim) return;
  state.busy.trim = true;
  rerenderIf(VIEW);
  let r = null;
  try {
    r = await psAdmin('disk_trim');
  } catch {
    r = null;
  }
  delete state.busy.trim;
  toast(trimToast(r));
  rerenderIf(VIEW);
}

async function reboot() {
  const yes = await confirmBox(
    '¿Reiniciar la PC ahora?',
    'Guardá lo que estés haciendo. Si algún programa tiene algo sin guardar, Windows te va a preguntar antes de cerrarlo.',
    'Reiniciar',
  );
  if (!yes) return;
  let r = null;
  try {
    r = await ps('reboot');
  } catch {
    r = null;
  }
  if (!r || r.ok !== true) toast('No se pudo reiniciar. Hacelo desde el menú Inicio.');
}

export function draw(col) {
  const h = state.cfg.health;
  if (!h || typeof h !== 'object') {
    col.innerHTML = `<header class="page-head"><h1>Salud</h1></header><section class="card hc-wait" aria-live="polite"><span class="spin sm" aria-hidden="true"></span><span>Leyendo el estado del equipo…</span></section>`;
    readNow();
    return {};
  }
  const battery = batteryHtml(h);
  col.innerHTML = `<header class="page-head hc-head"><div><h1>Salud</h1><p class="sub">Disco, batería, seguridad y actualizaciones, en un solo lugar.</p></div>
<button type="button" class="btn ghost sm" data-act="refresh">Actualizar</button></header>
<div class="hc-row1${battery ? '' : ' solo'}">${diskHtml(h)}${battery}</div>
${smallCards(h)}
<footer class="foot-line"><span>Revisado ${esc(checkedText(h))}</span><span>Vorquel · ${SITE_LABEL}</span></footer>`;

  const ask = (kind) => () => wsp(wspText(kind, state.cfg.health));
  return {
    actions: {
      refresh() {
        if (!state.cfg.health) return;
        setAside = state.cfg.health;
        delete state.cfg.health;
        // A new reading now, whatever failed a moment ago: the user asked for it.
        state.healthFailAt = 0;
        render();
      },
      trim,
      askSsd: ask('ssd'),
      askDisk: ask('disk'),
      askBattery: ask('battery'),
      openDefender() {
        openUrl('ms-settings:windowsdefender');
      },
      openUpdate() {
        openUrl('ms-settings:windowsupdate');
      },
      reboot,
    },
  };
}
