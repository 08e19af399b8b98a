// The station's page: a second view of the station the window shows. Everything it shows comes from
// the program's state over the live WebSocket; everything it does is a command the program judges.
'use strict';

// ---- Texts: the window's translations, keyed by the Russian source text ----

let texts = {};

function T(source, ...pieces) {
  const pattern = Object.prototype.hasOwnProperty.call(texts, source) ? texts[source] : source;
  // %1..%9 in one pass, so a piece that holds a '%' stays as it is.
  return pattern.replace(/%([1-9])/g, (whole, n) => (n <= pieces.length ? String(pieces[n - 1]) : whole));
}

function translatePage() {
  for (const element of document.querySelectorAll('[data-text]'))
    element.textContent = T(element.dataset.text);
  document.title = T('Зоравек');
  if (texts['СТОП'] && texts['СТОП'] !== 'СТОП') document.documentElement.lang = 'en';
}

// ---- The map's geometry, as the window computes it (whole pixels of its map control Image1) ----

// The bearing geometry's pi: a hair below the true one; the window's azimuths and line ends
// depend on it.
const kBearingPi = 3.14159265;

function mapCentre(width, height) {
  return { x: Math.trunc(width / 2), y: Math.trunc(height / 2) };
}

// Compass azimuth of a point seen from the centre, 0..359; null at the centre itself.
function azimuthFromPoint(x, y, centre) {
  const dx = x - centre.x;
  const dy = y - centre.y;
  // Held in single precision as the window holds it: on the diagonals it decides 44 or 45.
  const d = Math.fround(Math.sqrt(dx * dx + dy * dy));
  if (d === 0) return null;
  if (dy === 0 && dx < 0) return 270;
  const c = Math.min(1, Math.max(-1, dx / d));
  const a = y > centre.y ? Math.acos(c) : -Math.acos(c);
  let t = (a * 180) / kBearingPi + 90;
  if (x < centre.x && y < centre.y) t += 360;
  return Math.trunc(t);
}

// The end of the red line toward an azimuth: 20 pixels short of the centre's column.
function bearingEnd(azimuth, centre) {
  const r = Math.trunc(centre.x - 20);
  const theta = ((azimuth - 90) * kBearingPi) / 180;
  return {
    x: Math.fround(Math.cos(theta) * r + centre.x),
    y: Math.fround(Math.sin(theta) * r + centre.y),
  };
}

// Where the picture's top-left pixel shows in the map control: centred at its own size.
function pictureOffset(view, picture) {
  return { x: Math.trunc((view.width - picture.width) / 2), y: Math.trunc((view.height - picture.height) / 2) };
}

const mod360 = (v) => ((v % 360) + 360) % 360;

// The heading is reachable at more than one count of the range.
function inOverlap(range, heading) {
  return range.from + mod360(heading - range.from) + 360 <= range.to;
}

// The rotator's range as the window paints it over the map: the stops as dashed lines from the
// antenna, the overlap lightly shaded, and a ring with the count on the red line's end while the
// antenna is in the overlap.
function drawRange(state, centre) {
  const range = state.range;
  if (!range) return;
  const offset = state.offset || 0;
  const r = Math.trunc(centre.x - 20);
  const start = mod360(range.from + offset);
  const overlap = range.to - range.from - 360;
  const angle = (azimuth) => ((azimuth - 90) * Math.PI) / 180;
  if (overlap > 0) {
    context.fillStyle = 'rgba(255, 190, 0, 0.17)';
    context.beginPath();
    context.moveTo(centre.x, centre.y);
    context.arc(centre.x, centre.y, r, angle(start), angle(start + Math.min(overlap, 360)));
    context.closePath();
    context.fill();
  }
  context.save();
  context.strokeStyle = 'rgb(60, 60, 60)';
  context.lineWidth = 1.5;
  context.setLineDash([6, 3]);
  context.lineCap = 'butt';
  for (const stop of [start, mod360(range.to + offset)]) {
    const a = (stop * kBearingPi) / 180;
    context.beginPath();
    context.moveTo(centre.x, centre.y);
    context.lineTo(centre.x + r * Math.sin(a), centre.y - r * Math.cos(a));
    context.stroke();
  }
  context.restore();
  if (state.azimuth === null || state.count === null || state.count === undefined) return;
  if (!inOverlap(range, mod360(state.count))) return;
  const end = bearingEnd(state.azimuth, centre);
  context.strokeStyle = 'rgb(255, 140, 0)';
  context.lineWidth = 2;
  context.beginPath();
  context.arc(end.x, end.y, 6, 0, 2 * Math.PI);
  context.stroke();
  const right = end.x < centre.x;
  const count = state.count;
  const text = (count < 0 ? '-' : '') + String(Math.abs(count)).padStart(count < 0 ? 2 : 3, '0');
  context.fillStyle = '#000';
  context.font = '12px system-ui, sans-serif';
  context.textBaseline = 'middle';
  context.textAlign = right ? 'left' : 'right';
  context.fillText(text, right ? end.x + 8 : end.x - 8, end.y);
}

// ---- State ----

const page = {
  state: null,
  picture: null,        // the map as a canvas, see-through colour left out
  pictureVersion: null, // the map version it shows
  loading: null,        // the version being fetched
  presetsShown: '',
};

const $ = (id) => document.getElementById(id);
const canvas = $('canvas');
const context = canvas.getContext('2d');

function viewSize(state) {
  if (state && state.image1) return state.image1;
  if (state && state.map) return state.map;
  return { width: 400, height: 400 };
}

function isOperator() {
  return page.state !== null && page.state.role === 'operator';
}

// ---- Drawing: the picture, the lines as the window draws them into it, the beam over them ----

function line(from, to, colour) {
  context.strokeStyle = colour;
  context.lineWidth = 2;
  context.lineCap = 'square';
  context.beginPath();
  context.moveTo(Math.trunc(from.x), Math.trunc(from.y));
  context.lineTo(Math.trunc(to.x), Math.trunc(to.y));
  context.stroke();
}

function draw() {
  const state = page.state;
  const view = viewSize(state);
  if (canvas.width !== view.width || canvas.height !== view.height) {
    canvas.width = view.width;
    canvas.height = view.height;
    $('map').style.maxWidth = view.width + 'px';
  }
  context.clearRect(0, 0, canvas.width, canvas.height);
  if (!state) return;
  const centre = mapCentre(view.width, view.height);

  context.save();
  if (page.picture) {
    const at = pictureOffset(view, page.picture);
    context.drawImage(page.picture, at.x, at.y);
    // The lines are drawn into the map: they show only where they cross it.
    context.beginPath();
    context.rect(at.x, at.y, page.picture.width, page.picture.height);
    context.clip();
  }
  if (state.azimuth !== null && state.azimuth !== undefined)
    line(centre, bearingEnd(state.azimuth, centre), '#ff0000');
  if (state.moving) {
    const to = state.clickPoint
      ? { x: state.clickPoint[0], y: state.clickPoint[1] }
      : state.target !== null && state.target !== undefined ? bearingEnd(state.target, centre) : null;
    if (to) line(centre, to, '#0000ff');
  }
  context.restore();

  // The beam: a light wedge around the red line, as long as it, over the whole map control.
  if (state.beam && state.azimuth !== null && state.azimuth !== undefined) {
    const r = Math.trunc(centre.x - 20);
    const width = Math.min(360, state.beam);
    const from = ((state.azimuth - 90 - width / 2) * Math.PI) / 180;
    context.fillStyle = 'rgba(255, 80, 80, 0.19)';
    context.beginPath();
    context.moveTo(centre.x, centre.y);
    context.arc(centre.x, centre.y, r, from, from + (width * Math.PI) / 180);
    context.closePath();
    context.fill();
  }
  drawRange(state, centre);
}

// The window leaves the map's see-through colour out (its bottom-left pixel's), and its background
// shows there.
function withoutSeeThrough(image) {
  const picture = document.createElement('canvas');
  picture.width = image.width;
  picture.height = image.height;
  const c = picture.getContext('2d', { willReadFrequently: true });
  c.drawImage(image, 0, 0);
  if (image.width === 0 || image.height === 0) return picture;
  const pixels = c.getImageData(0, 0, image.width, image.height);
  const p = pixels.data;
  const k = (image.height - 1) * image.width * 4;
  const key = [p[k], p[k + 1], p[k + 2], p[k + 3]];
  if (key[3] === 0) return picture; // already left out
  for (let i = 0; i < p.length; i += 4)
    if (p[i] === key[0] && p[i + 1] === key[1] && p[i + 2] === key[2]) p[i + 3] = 0;
  c.putImageData(pixels, 0, 0);
  return picture;
}

async function loadPicture(version) {
  if (page.loading === version) return;
  page.loading = version;
  try {
    const answer = await fetch('/api/map', { cache: 'no-store', credentials: 'same-origin' });
    if (answer.status === 401) return toLogin();
    let picture = null;
    if (answer.ok) {
      const bitmap = await createImageBitmap(await answer.blob());
      picture = withoutSeeThrough(bitmap);
      bitmap.close();
    }
    if (page.loading !== version) return; // a newer map came meanwhile
    page.picture = picture;
    page.pictureVersion = version;
  } catch (e) {
    page.picture = null;
    page.pictureVersion = version;
  } finally {
    if (page.loading === version) page.loading = null;
  }
  draw();
}

// ---- What the state says, in words ----

const kControllerText = {
  closed: 'Контроллер не открыт',
  opening: 'Контроллер открывается…',
  open: 'Контроллер на связи',
  awaiting: 'Жду порт контроллера',
  reopening: 'Контроллер открывается снова…',
  silent: 'Контроллер молчит',
};

function show(state) {
  page.state = state;
  $('status').textContent = state.status || '';
  $('problem').textContent = state.problem || '';
  $('who').textContent = state.who || '';
  const controller = kControllerText[state.controller];
  $('controller').textContent = controller ? T(controller) : '';
  const connected = Array.isArray(state.connected) ? state.connected : [];
  $('connected').textContent = connected.length ? T('На связи: %1', connected.join(', ')) : '';
  $('me').textContent = state.user
    ? state.role === 'operator' ? T('%1 — оператор', state.user) : T('%1 — только просмотр', state.user)
    : '';
  const operator = isOperator();
  for (const id of ['stop', 'park', 'aimgo', 'target', 'long']) $(id).disabled = !operator;
  showPresets(state.presets, operator);

  const version = state.map ? state.map.version : null;
  if (version === null || version === undefined) {
    page.picture = null;
    page.pictureVersion = null;
  } else if (version !== page.pictureVersion) {
    loadPicture(version);
  }
  draw();
}

function showPresets(presets, operator) {
  const list = Array.isArray(presets) ? presets.filter((p) => p && p.name) : [];
  const shown = JSON.stringify([list, operator]);
  if (shown === page.presetsShown) return;
  page.presetsShown = shown;
  const box = $('presets');
  box.replaceChildren();
  for (const preset of list) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = preset.name;
    if (preset.target) button.title = preset.target;
    button.disabled = !operator;
    button.addEventListener('click', () => aim(preset.target || preset.name, false));
    box.append(button);
  }
  box.hidden = list.length === 0;
}

function showHint(text, wrong) {
  const hint = $('hint');
  hint.textContent = text;
  hint.classList.toggle('wrong', wrong);
}

// ---- The live line to the program: reconnects by itself, backing off, and says while it is cut ----

const live = { socket: null, delay: 500, timer: null };

// The readout is the window's own text for the point (the distance and the place need the map's
// side files, which only the program reads): one question at a time, the latest point asked next.
const readout = { at: null, asked: null, waiting: false };

function askReadout() {
  const at = readout.at;
  if (readout.waiting || !at || !live.socket || live.socket.readyState !== WebSocket.OPEN) return;
  if (readout.asked && readout.asked.x === at.x && readout.asked.y === at.y) return;
  readout.asked = at;
  readout.waiting = true;
  live.socket.send(JSON.stringify({ readout: at }));
}

function showReadout(text) {
  const box = $('readout');
  box.textContent = text;
  box.hidden = text === '';
}

function toLogin() {
  location.replace('/');
}

function setCutOff(cut) {
  $('cutoff').hidden = !cut;
  document.body.classList.toggle('cut', cut);
}

function connect() {
  live.timer = null;
  const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
  const socket = new WebSocket(scheme + location.host + '/api/live');
  live.socket = socket;
  socket.addEventListener('open', () => {
    live.delay = 500;
    setCutOff(false);
    readout.asked = null;
    readout.waiting = false;
    askReadout();
  });
  socket.addEventListener('message', (event) => {
    let message;
    try {
      message = JSON.parse(event.data);
    } catch (e) {
      return;
    }
    if (typeof message.readout === 'string') {
      readout.waiting = false;
      const at = readout.at;
      if (at && message.x === at.x && message.y === at.y) showReadout(message.readout);
      askReadout();
    } else if (typeof message.error === 'string') showHint(message.error, true);
    else if (typeof message.hint === 'string') showHint(message.hint, false);
    else show(message);
  });
  socket.addEventListener('close', () => {
    if (live.socket !== socket) return;
    live.socket = null;
    setCutOff(true);
    reconnectLater();
  });
}

async function reconnectLater() {
  if (live.timer !== null) return;
  const delay = live.delay;
  live.delay = Math.min(live.delay * 2, 10000);
  live.timer = setTimeout(async () => {
    // A program that restarted has forgotten the session: log in again.
    try {
      const answer = await fetch('/api/state', { cache: 'no-store', credentials: 'same-origin' });
      if (answer.status === 401) return toLogin();
    } catch (e) {
      // Still unreachable: the WebSocket's own failure brings the next try.
    }
    connect();
  }, delay);
}

function send(command) {
  if (!live.socket || live.socket.readyState !== WebSocket.OPEN) {
    showHint(T('Нет связи с программой: команда не отправлена'), true);
    return false;
  }
  live.socket.send(JSON.stringify(command));
  return true;
}

function aim(what, longPath) {
  const text = what.trim();
  if (text === '') return;
  if (send({ aim: text, long: longPath })) showHint('', false);
}

// ---- The operator's hands ----

function viewPoint(event) {
  const box = canvas.getBoundingClientRect();
  if (box.width === 0 || box.height === 0) return null;
  // Whole pixels of the map control, as a click there takes them.
  const x = Math.floor(((event.clientX - box.left) * canvas.width) / box.width);
  const y = Math.floor(((event.clientY - box.top) * canvas.height) / box.height);
  if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return null;
  return { x, y };
}

canvas.addEventListener('click', (event) => {
  const at = viewPoint(event);
  if (!at) return;
  if (!isOperator()) {
    showHint(T('Только просмотр: поворачивает оператор'), true);
    return;
  }
  send({ click: at });
});

canvas.addEventListener('pointermove', (event) => {
  const at = viewPoint(event);
  readout.at = at;
  if (!at) return showReadout('');
  if (live.socket && live.socket.readyState === WebSocket.OPEN) return askReadout();
  // Cut off from the program: the azimuth at least, as the window computes it.
  const view = viewSize(page.state);
  const azimuth = azimuthFromPoint(at.x, at.y, mapCentre(view.width, view.height));
  showReadout(azimuth === null ? '' : azimuth + '°');
});
canvas.addEventListener('pointerleave', () => {
  readout.at = null;
  showReadout('');
});

$('aim').addEventListener('submit', (event) => {
  event.preventDefault();
  aim($('target').value, $('long').checked);
});
// Shift+Enter aims the long path, as in the window's entry.
$('target').addEventListener('keydown', (event) => {
  if (event.key === 'Enter' && event.shiftKey) {
    event.preventDefault();
    aim($('target').value, true);
  }
});
$('stop').addEventListener('click', () => send({ stop: true }));
$('park').addEventListener('click', () => send({ park: true }));

// ---- Start ----

async function start() {
  try {
    const answer = await fetch('/api/texts', { credentials: 'same-origin' });
    if (answer.ok) texts = await answer.json();
  } catch (e) {
    texts = {};
  }
  translatePage();
  try {
    const answer = await fetch('/api/state', { cache: 'no-store', credentials: 'same-origin' });
    if (answer.status === 401) return toLogin();
    if (answer.ok) show(await answer.json());
  } catch (e) {
    setCutOff(true);
  }
  connect();
}

draw();
start();
